// The page's lines in English: the same functions as the Finnish ones, each
// count and fault worded in English.
import assert from "node:assert/strict";
import test from "node:test";

import * as fi from "../../../web/texts.js";
import * as en from "../../../web/texts_en.js";

test("every Finnish line has its English one", () => {
  assert.deepEqual(Object.keys(en).sort(), Object.keys(fi).sort());
});

test("the English lines of refusals, the outbox, offers and their outcomes", () => {
  const limits = { largestUpload: 3 * 1024 * 1024, nameBytes: 5, answerBytes: 9 };
  const cases = [
    [en.refusal("too-large", 0, limits), "the file is over 3 MB"],
    [en.refusal("name-too-long", 102, limits), "the name on line 102 is over 5 characters"],
    [en.refusal("line-too-long", 3, limits), "the answer on line 3 is over 9 characters"],
    [en.refusal("no-record", 0, limits), "it holds no player's whole answers"],
    [
      en.refused("a.dat", "line 2 is empty"),
      "a.dat cannot be used: line 2 is empty. The stored answers stay as they were.",
    ],
    [en.waitingLine(0), ""],
    [en.waitingLine(1), "1 survey is waiting to be sent to the room. It is sent when the room answers again."],
    [en.waitingLine(2), "2 surveys are waiting to be sent to the room. They are sent when the room answers again."],
    [
      en.lostLine(12, 0),
      "The room has lost answers that this page saw: there were 12 players, now 0. The room's host can put them back from the server's copy.",
    ],
    [en.waitingLine(0, true), ""],
    [
      en.waitingLine(1, true),
      "The room is full: its server takes no more answers. 1 survey waits on this device until the room's host makes a new room or raises its limit.",
    ],
    [
      en.waitingLine(2, true),
      "The room is full: its server takes no more answers. 2 surveys wait on this device until the room's host makes a new room or raises its limit.",
    ],
    [
      en.offerLine("a.dat", 1),
      "a.dat: 1 player's answers. Add them after the ones stored in this browser, or replace the stored ones with them?",
    ],
    [en.offerLine("a.dat", 2).slice(0, 27), "a.dat: 2 players' answers. "],
    [en.offerOutcome("cancel", "a.dat"), "a.dat: the stored answers stay as they were."],
    [en.offerOutcome("add", "a.dat", { outcome: "failed", why: "disk full" }), "Saving failed: disk full"],
    [
      en.offerOutcome("add", "a.dat", { outcome: "done", count: 0, other: 1 }),
      "a.dat: no new answers added to this browser. 1 player already stored was left out.",
    ],
    [
      en.offerOutcome("add", "a.dat", { outcome: "done", count: 2, other: 2 }),
      "a.dat: 2 players' answers added to this browser. 2 players already stored were left out.",
    ],
    [
      en.offerOutcome("replace", "a.dat", { outcome: "done", count: 1, other: 2 }),
      "a.dat: 1 player's answers stored in this browser. They replaced the stored answers of 2 players.",
    ],
  ];
  for (const [got, want] of cases) assert.equal(got, want);
});

test("in a room the English lines of an upload name the room, not this browser", () => {
  assert.equal(
    en.offerLine("a.dat", 2, true),
    "a.dat: 2 players' answers. Add them after the ones stored in the room, or replace the stored ones with them?",
  );
  const cases = [
    ["add", 0, 2, "a.dat: no new answers added to the room. 2 players already stored were left out."],
    ["add", 1, 0, "a.dat: 1 player's answers added to the room."],
    ["add", 2, 1, "a.dat: 2 players' answers added to the room. 1 player already stored was left out."],
    ["replace", 0, 0, "a.dat: no answers stored in the room."],
    ["replace", 1, 2, "a.dat: 1 player's answers stored in the room. They replaced the stored answers of 2 players."],
    ["replace", 2, 0, "a.dat: 2 players' answers stored in the room."],
  ];
  for (const [kind, count, other, line] of cases)
    assert.equal(en.offerOutcome(kind, "a.dat", { outcome: "done", count, other }, true), line, `${kind} ${count}`);
});

test("the English line about where the answers are kept, and the full-screen hint", () => {
  assert.deepEqual(en.storageNote({ blocked: false, kept: true }), {
    text: "The answers are kept only in this browser.",
    warning: false,
  });
  const warned = en.storageNote({ blocked: false, kept: false });
  assert.ok(warned.warning);
  assert.match(warned.text, /does not promise to keep them: in a private window they vanish/);
  assert.equal(en.storageNote({ blocked: true, kept: false }), null);
  assert.match(en.fullscreenHint, /^Esc, F11 or Alt\+Enter returns to the window\./);
});
