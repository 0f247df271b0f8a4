// The keys that follow a change of the hidden text field.
import assert from "node:assert/strict";
import test from "node:test";

import { fieldEdit, tapOpensKeyboard } from "../../../web/text_field.js";

test("a change of the field is its Backspaces and then its new characters", () => {
  const cases = [
    // was, is, Backspaces, typed
    ["", "a", 0, ["a"]],
    ["ent", "enti", 0, ["i"]],
    ["enti", "ent", 1, []],
    ["", "", 0, []],
    // A suggestion that replaces the word takes back what differs only.
    ["ent", "entä", 0, ["ä"]],
    ["hei maa", "hei mää", 2, ["ä", "ä"]],
    ["kissa", "koira", 4, ["o", "i", "r", "a"]],
    // A character outside the basic plane is one key, not two halves.
    ["a😀", "a", 1, []],
    ["a", "a😀b", 0, ["😀", "b"]],
    ["😀", "😃", 1, ["😃"]],
  ];
  for (const [was, is, erase, type] of cases) {
    assert.deepEqual(fieldEdit(was, is), { erase, type }, `${JSON.stringify(was)} to ${JSON.stringify(is)}`);
  }
});

test("a tap brings up the keyboard unless a mouse made it", () => {
  const cases = [
    ["touch", true],
    ["pen", true],
    ["", true],
    ["mouse", false],
  ];
  for (const [pointer, opens] of cases) assert.equal(tapOpensKeyboard(pointer), opens, pointer);
});
