// The page's language: Finnish, the game's own, unless the player chose
// English. A link's ?kieli= counts first, then the choice the browser keeps,
// then Finnish. The program takes it at its start (VISAMESTARI_LANGUAGE), so
// the button changes it through a new start of the page.

export const kLanguages = ["fi", "en"];

// The language of a page at `search` (its ?query) with `kept` stored.
export function chosenLanguage(search, kept) {
  const asked = new URLSearchParams(search).get("kieli");
  if (kLanguages.includes(asked)) return asked;
  if (kLanguages.includes(kept)) return kept;
  return "fi";
}

export const otherLanguage = (language) => (language === "en" ? "fi" : "en");

// The button says, in the other language, what it switches to.
export const switchLabel = (language) => (language === "en" ? "Suomeksi" : "In English");

// The page's address once the choice is the browser's: without ?kieli=, so
// that the kept choice counts, and with everything else kept.
export function addressWithoutChoice(href) {
  const url = new URL(href);
  url.searchParams.delete("kieli");
  return url.href;
}

// The English of the page's own fixed texts, by the element's id; the
// Finnish ones are those of index.html. An attribute's text is named
// "id@attribute".
export const kEnglish = {
  "screen@aria-label": "Visamestari",
  "typing@aria-label": "Type an answer",
  "keybar@aria-label": "The game's keys",
  "key-left@aria-label": "Left",
  "key-up@aria-label": "Up",
  "key-down@aria-label": "Down",
  "key-right@aria-label": "Right",
  "key-backspace@aria-label": "Backspace",
  cannot:
    "This browser cannot run Visamestari: it needs WebAssembly, which the browser does not " +
    "support or has blocked. Open the page in a newer browser.",
  "ended-text": "Visamestari has ended.",
  again: "Start again",
  note: "The answers are kept only in this browser.",
  privacy: "Everyone who plays on this device can read your answers.",
  "privacy@data-room": "Everyone who plays in this room can read your answers.",
  fullscreen: "Full screen (Alt+Enter)",
  "fullscreen@title": "Also Alt+Enter or the browser's F11",
  download: "Download vastot.dat",
  "download-csv": "Download as a table (CSV)",
  upload: "Import vastot.dat…",
  "new-room": "New room",
  "show-code": "Show the room's QR code",
  "share-title": "Join the room",
  "share-hint": "Scan the code with a phone's camera or open the link:",
  "share-code@aria-label": "QR code of the room's link",
  "share-copy": "Copy the link",
  "share-send": "Share the link…",
  "share-close": "Close",
  "offer-save": "Download the present answers first",
  "offer-add": "Add after the stored ones",
  "offer-replace": "Replace the stored ones",
  "offer-cancel": "Cancel",
};

// Puts the texts of `table` into the document through `find` (an id to its
// element).
export function applyTexts(table, find) {
  for (const [name, text] of Object.entries(table)) {
    const [id, attribute] = name.split("@");
    const element = find(id);
    if (!element) continue;
    if (attribute) element.setAttribute(attribute, text);
    else element.textContent = text;
  }
}
