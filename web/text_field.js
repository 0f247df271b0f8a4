// A touch screen's keyboard types into a hidden text field, whose changes go
// to the game as keys: what the field gained since the last look is typed,
// what it lost is taken back with Backspace (a word that autocorrect or a
// suggestion replaced comes as its Backspaces and its new characters). Each
// character (a code point, so an emoji is one) is one key.

// The keys that turn the field's text `was` into `is`: `erase` Backspaces,
// then the characters of `type`.
export function fieldEdit(was, is) {
  const from = Array.from(was);
  const to = Array.from(is);
  let same = 0;
  while (same < from.length && same < to.length && from[same] === to[same]) ++same;
  return { erase: from.length - same, type: to.slice(same) };
}

// Whether a tap on the picture with a pointer of `pointerType` (a
// PointerEvent's, "" when the browser gave none) brings up the keyboard
// through the field: not for a mouse, whose player has a keyboard that the
// game hears anyway, and whose focused field would only blink its caret
// unseen, costing the browser a repaint twice a second.
export const tapOpensKeyboard = (pointerType) => pointerType !== "mouse";
