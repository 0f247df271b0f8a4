// The page's lines about uploads and the room's outbox, worded from the
// program's answers and limits.
import assert from "node:assert/strict";
import test from "node:test";

import { offerOutcome, refusal, storageNote, waitingLine } from "../../../web/texts.js";

test("a refused upload is told by its fault and line, in the program's limits", () => {
  // Limits unlike the game's own, so that none of the words can be fixed.
  const limits = { largestUpload: 3 * 1024 * 1024, nameBytes: 5, answerBytes: 9 };
  const cases = [
    ["too-large", 0, "tiedosto on yli 3 Mt"],
    ["line-end", 4, "rivi 4 ei pääty niin kuin pelin rivit (CR LF)"],
    ["byte", 7, "rivillä 7 on merkki, jota peli ei kirjoita"],
    ["empty-line", 2, "rivi 2 on tyhjä"],
    ["name-too-long", 102, "rivin 102 nimi on yli 5 merkkiä"],
    ["line-too-long", 3, "rivin 3 vastaus on yli 9 merkkiä"],
    ["cut-record", 203, "rivistä 203 alkaen ei ole kokonaisen pelaajan vastauksia"],
    ["no-record", 0, "siinä ei ole yhdenkään pelaajan kokonaisia vastauksia"],
  ];
  for (const [fault, line, text] of cases) assert.equal(refusal(fault, line, limits), text, fault);
});

test("the outbox's line counts the waiting surveys, and says nothing of none", () => {
  assert.equal(waitingLine(0), "");
  assert.match(waitingLine(1), /^1 kysely odottaa lähetystä huoneeseen\./);
  assert.match(waitingLine(2), /^2 kyselyä odottaa lähetystä huoneeseen\./);
});

test("what came of an upload the player chose to add, put in place or cancel", () => {
  const cases = [
    ["cancel", undefined, "a.dat: tallennetut vastaukset pysyvät ennallaan."],
    ["add", { outcome: "refused" }, "a.dat ei kelpaa. Tallennetut vastaukset pysyvät ennallaan."],
    ["add", { outcome: "damaged" }, /^Tallennetut vastaukset eivät ole pelin omaa muotoa/],
    ["replace", { outcome: "failed", why: "levy täynnä" }, "Tallentaminen ei onnistunut: levy täynnä"],
    ["add", { outcome: "done", count: 3, other: 0 }, "a.dat: 3 pelaajan vastaukset lisätty tähän selaimeen."],
    [
      "add",
      { outcome: "done", count: 3, other: 2 },
      "a.dat: 3 pelaajan vastaukset lisätty tähän selaimeen. 2 jo tallennettua jätettiin pois.",
    ],
    ["replace", { outcome: "done", count: 4, other: 0 }, "a.dat: 4 pelaajan vastaukset tallennettu tähän selaimeen."],
    [
      "replace",
      { outcome: "done", count: 4, other: 6 },
      "a.dat: 4 pelaajan vastaukset tallennettu tähän selaimeen. Ne korvasivat aiemmin tallennetut 6 pelaajan vastaukset.",
    ],
  ];
  for (const [kind, got, line] of cases) {
    const said = offerOutcome(kind, "a.dat", got);
    if (line instanceof RegExp) assert.match(said, line, kind);
    else assert.equal(said, line, `${kind} ${JSON.stringify(got)}`);
  }
});

test("the line about where the answers are kept: none without storage, a warning where it may not last", () => {
  const kept = "Vastaukset säilyvät vain tässä selaimessa.";
  const cases = [
    [{ blocked: false, kept: true }, kept, false],
    [{ blocked: false, kept: undefined }, kept, false], // not asked, or no answer yet
    [
      { blocked: false, kept: false },
      /^Vastaukset säilyvät vain tässä selaimessa, eikä se lupaa .* yksityisessä/,
      true,
    ],
    [{ blocked: true, kept: true }, null],
    [{ blocked: true, kept: false }, null],
  ];
  for (const [state, text, warning] of cases) {
    const note = storageNote(state);
    if (text === null) assert.equal(note, null, JSON.stringify(state));
    else {
      assert.match(note.text, text instanceof RegExp ? text : new RegExp(`^${text}$`), JSON.stringify(state));
      assert.equal(note.warning, warning, JSON.stringify(state));
    }
  }
});
