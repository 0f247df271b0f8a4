// The page's own lines to the player in English, as texts.js words them in
// Finnish: the same functions, from the same answers and limits.

const kMebibyte = 1024 * 1024;

const players = (n) => (n === 1 ? "1 player" : `${n} players`);
const playersAnswers = (n) => (n === 1 ? "1 player's answers" : `${n} players' answers`);

// Why the program refuses an uploaded file, by the fault it found at `line`.
export function refusal(fault, line, limits) {
  switch (fault) {
    case "too-large":
      return `the file is over ${Math.floor(limits.largestUpload / kMebibyte)} MB`;
    case "line-end":
      return `line ${line} does not end as the game's lines do (CR LF)`;
    case "byte":
      return `line ${line} holds a character that the game does not write`;
    case "empty-line":
      return `line ${line} is empty`;
    case "name-too-long":
      return `the name on line ${line} is over ${limits.nameBytes} characters`;
    case "line-too-long":
      return `the answer on line ${line} is over ${limits.answerBytes} characters`;
    case "cut-record":
      return `from line ${line} on there are no whole answers of a player`;
    default:
      return "it holds no player's whole answers";
  }
}

// The whole line of a refused upload of the file `name`.
export const refused = (name, why) => `${name} cannot be used: ${why}. The stored answers stay as they were.`;

// Surveys that wait on this device for the room; "" when none does. A full
// room takes none of them until its host acts.
export function waitingLine(waiting, full = false) {
  if (waiting === 0) return "";
  if (full) {
    const surveys = waiting === 1 ? "1 survey waits" : `${waiting} surveys wait`;
    return (
      `The room is full: its server takes no more answers. ${surveys} on this device ` +
      "until the room's host makes a new room or raises its limit."
    );
  }
  if (waiting === 1) return "1 survey is waiting to be sent to the room. It is sent when the room answers again.";
  return `${waiting} surveys are waiting to be sent to the room. They are sent when the room answers again.`;
}

// The room has lost answers this page saw; the host can put them back.
export const lostLine = (seen, now) =>
  `The room has lost answers that this page saw: there were ${seen} players, now ${now}. ` +
  "The room's host can put them back from the server's copy.";

// Where an upload's answers go: the shared room, or this browser's storage.
const place = (inRoom) => (inRoom ? "the room" : "this browser");

// The question put to the player about an upload that passed its check;
// `inRoom` when the page plays in a shared room.
export const offerLine = (name, records, inRoom = false) =>
  `${name}: ${playersAnswers(records)}. Add them after the ones stored in ${place(inRoom)}, ` +
  "or replace the stored ones with them?";

// What came of the upload `name` that the player chose to `kind` ("add",
// "replace" or "cancel"): `got` is the program's answer, { outcome, count,
// other, why }, none for "cancel"; `inRoom` as for offerLine.
export function offerOutcome(kind, name, got, inRoom = false) {
  if (kind === "cancel") return `${name}: the stored answers stay as they were.`;
  if (got.outcome === "refused") return `${name} cannot be used. The stored answers stay as they were.`;
  if (got.outcome === "damaged") {
    return (
      "The stored answers are not in the form in which the game stores them, so nothing can be added to them. " +
      "Download them to keep them, and replace them if you like."
    );
  }
  if (got.outcome !== "done") return `Saving failed: ${got.why}`;
  if (kind === "add") {
    const were = got.other === 1 ? "was" : "were";
    const left = got.other > 0 ? ` ${players(got.other)} already stored ${were} left out.` : "";
    if (got.count === 0) return `${name}: no new answers added to ${place(inRoom)}.${left}`;
    return `${name}: ${playersAnswers(got.count)} added to ${place(inRoom)}.${left}`;
  }
  const replaced = got.other > 0 ? ` They replaced the stored answers of ${players(got.other)}.` : "";
  if (got.count === 0) return `${name}: no answers stored in ${place(inRoom)}.${replaced}`;
  return `${name}: ${playersAnswers(got.count)} stored in ${place(inRoom)}.${replaced}`;
}

// The line beside the buttons about where the answers are kept, outside a
// room: none where the browser gives no storage at all; a warning where it
// does not promise to keep them.
export function storageNote({ blocked, kept }) {
  if (blocked) return null;
  if (kept === false) {
    return {
      text:
        "The answers are kept only in this browser, which does not promise to keep them: in a private " +
        "window they vanish when the window is closed.",
      warning: true,
    };
  }
  return { text: "The answers are kept only in this browser.", warning: false };
}

// Said for a while in full screen where the browser keeps Esc to itself.
export const fullscreenHint =
  "Esc, F11 or Alt+Enter returns to the window. In this browser Esc does not reach the game in full screen.";

// Why the browser's storage cannot be used (the storage line's tooltip) or
// failed a step; a fault of the browser's own comes in its own words.
export const storageReasons = {
  none: "no storage",
  noIndexedDB: "this browser has no IndexedDB storage",
  cannotOpen: "the browser's storage could not be opened",
  blocked: "another tab keeps the storage from being used",
  newerPage: "a newer version of the page took the storage over",
  openTooLong: (ms) => `opening the storage took over ${ms} milliseconds`,
  oldTooLong: (ms) => `reading the earlier storage took over ${ms} milliseconds`,
  noAnswer: (ms) => `the browser's storage did not answer within ${ms} milliseconds`,
  notTaken: "the browser's storage did not take the change",
  leaseHeld: "another tab's save held the lock too long",
};

// Why the print view gave no print-out, after "the analysis was not printed:".
export const printReasons = {
  cannotOpen: (e) => `the print view cannot be opened: ${e}`,
  blocked: "the browser blocked the print view (a pop-up)",
  noPrint: "this browser cannot print",
  failed: (e) => `the print view failed: ${e}`,
};
