// The page's lines about uploads and the room's outbox, worded from the
// program's answers and limits.
import assert from "node:assert/strict";
import test from "node:test";

import { lostLine, offerLine, offerOutcome, refusal, storageNote, waitingLine } from "../../../web/texts.js";

test("a refused upload is told by its fault and line, in the program's limits", () => {
  // Limits unlike the game's own, so that none of the words can be fixed.
  const limits = { largestUpload: 3 * 1024 * 1024, nameBytes: 5, answerBytes: 9 };
  const cases = [
    ["too-large", 0, "tiedosto on yli 3 Mt"],
    ["line-end", 4, "rivi 4 ei pääty niin kuin pelin rivit (CR LF)"],
    ["byte", 7, "rivillä 7 on merkki, jota peli ei kirjoita"],
    ["empty-line", 2, "rivi 2 on tyhjä"],
    ["name-too-long", 102, "rivillä 102 oleva nimi on yli 5 merkkiä"],
    ["line-too-long", 3, "rivillä 3 oleva vastaus on yli 9 merkkiä"],
    ["cut-record", 203, "rivistä 203 alkaen ei ole kokonaisen pelaajan vastauksia"],
    ["no-record", 0, "siinä ei ole yhdenkään pelaajan kokonaisia vastauksia"],
  ];
  for (const [fault, line, text] of cases) assert.equal(refusal(fault, line, limits), text, fault);
});

// Each count at 0, 1 and 2: after 1 the noun is nominative and the pronoun
// singular, after 2 the noun partitive; "N pelaajan" (genitive) holds for
// every N.
test("the outbox's line counts the waiting surveys, and says nothing of none", () => {
  const cases = [
    [0, ""],
    [1, "1 kysely odottaa lähetystä huoneeseen. Se lähetetään, kun huone taas vastaa."],
    [2, "2 kyselyä odottaa lähetystä huoneeseen. Ne lähetetään, kun huone taas vastaa."],
    [0, "", true],
    [
      1,
      "Huone on täynnä: sen palvelin ei ota enempää vastauksia. 1 kysely odottaa tällä laitteella, " +
        "kunnes huoneen ylläpitäjä tekee uuden huoneen tai nostaa sen rajaa.",
      true,
    ],
    [
      2,
      "Huone on täynnä: sen palvelin ei ota enempää vastauksia. 2 kyselyä odottaa tällä laitteella, " +
        "kunnes huoneen ylläpitäjä tekee uuden huoneen tai nostaa sen rajaa.",
      true,
    ],
  ];
  for (const [waiting, line, full] of cases)
    assert.equal(waitingLine(waiting, full), line, `${waiting}${full ? ", full" : ""}`);
});

// A file of no player is refused before it is offered ("no-record" above).
test("the offer of an upload counts its players", () => {
  const cases = [
    [1, "a.dat: 1 pelaajan vastaukset. "],
    [2, "a.dat: 2 pelaajan vastaukset. "],
  ];
  for (const [records, start] of cases) {
    const line = offerLine("a.dat", records);
    assert.ok(line.startsWith(start), line);
    assert.match(line, /Lisätäänkö ne tähän selaimeen tallennettujen perään, vai korvataanko tallennetut niillä\?$/);
  }
});

test("what came of an upload the player chose to add, put in place or cancel", () => {
  const stored = "Tallennetut vastaukset pysyvät ennallaan.";
  const cases = [
    ["cancel", undefined, `a.dat: ${stored.toLowerCase()}`],
    ["add", { outcome: "refused" }, `a.dat ei kelpaa. ${stored}`],
    [
      "add",
      { outcome: "damaged" },
      "Tallennetut vastaukset eivät ole siinä muodossa, jossa peli ne tallentaa, joten niihin ei voi lisätä. " +
        "Lataa ne talteen ja korvaa ne, jos haluat.",
    ],
    ["replace", { outcome: "failed", why: "levy täynnä" }, "Tallentaminen ei onnistunut: levy täynnä"],
    // Added players 0, 1, 2 and players left out 0, 1, 2.
    [
      "add",
      { outcome: "done", count: 0, other: 1 },
      "a.dat: tähän selaimeen ei lisätty uusia vastauksia. 1 jo tallennettu pelaaja jätettiin pois.",
    ],
    [
      "add",
      { outcome: "done", count: 0, other: 2 },
      "a.dat: tähän selaimeen ei lisätty uusia vastauksia. 2 jo tallennettua pelaajaa jätettiin pois.",
    ],
    ["add", { outcome: "done", count: 1, other: 0 }, "a.dat: 1 pelaajan vastaukset lisätty tähän selaimeen."],
    [
      "add",
      { outcome: "done", count: 1, other: 1 },
      "a.dat: 1 pelaajan vastaukset lisätty tähän selaimeen. 1 jo tallennettu pelaaja jätettiin pois.",
    ],
    ["add", { outcome: "done", count: 2, other: 0 }, "a.dat: 2 pelaajan vastaukset lisätty tähän selaimeen."],
    [
      "add",
      { outcome: "done", count: 2, other: 2 },
      "a.dat: 2 pelaajan vastaukset lisätty tähän selaimeen. 2 jo tallennettua pelaajaa jätettiin pois.",
    ],
    // Put in place: its players 1, 2 and the players it replaced 0, 1, 2.
    ["replace", { outcome: "done", count: 1, other: 0 }, "a.dat: 1 pelaajan vastaukset tallennettu tähän selaimeen."],
    [
      "replace",
      { outcome: "done", count: 1, other: 1 },
      "a.dat: 1 pelaajan vastaukset tallennettu tähän selaimeen. Ne korvasivat aiemmin tallennetut 1 pelaajan vastaukset.",
    ],
    ["replace", { outcome: "done", count: 2, other: 0 }, "a.dat: 2 pelaajan vastaukset tallennettu tähän selaimeen."],
    [
      "replace",
      { outcome: "done", count: 2, other: 2 },
      "a.dat: 2 pelaajan vastaukset tallennettu tähän selaimeen. Ne korvasivat aiemmin tallennetut 2 pelaajan vastaukset.",
    ],
  ];
  for (const [kind, got, line] of cases)
    assert.equal(offerOutcome(kind, "a.dat", got), line, `${kind} ${JSON.stringify(got)}`);
});

// In a room the answers go to the room every player shares, not to this
// browser: each line that names the place, at 0, 1 and 2 players.
test("in a room an upload's lines name the room as where the answers go", () => {
  const offer = "Lisätäänkö ne huoneeseen tallennettujen perään, vai korvataanko tallennetut niillä?";
  assert.equal(offerLine("a.dat", 1, true), `a.dat: 1 pelaajan vastaukset. ${offer}`);
  assert.equal(offerLine("a.dat", 2, true), `a.dat: 2 pelaajan vastaukset. ${offer}`);
  const cases = [
    ["add", 0, 2, "a.dat: huoneeseen ei lisätty uusia vastauksia. 2 jo tallennettua pelaajaa jätettiin pois."],
    ["add", 1, 0, "a.dat: 1 pelaajan vastaukset lisätty huoneeseen."],
    ["add", 2, 1, "a.dat: 2 pelaajan vastaukset lisätty huoneeseen. 1 jo tallennettu pelaaja jätettiin pois."],
    ["replace", 0, 0, "a.dat: huoneeseen ei tallennettu vastauksia."],
    [
      "replace",
      1,
      2,
      "a.dat: 1 pelaajan vastaukset tallennettu huoneeseen. Ne korvasivat aiemmin tallennetut 2 pelaajan vastaukset.",
    ],
    ["replace", 2, 0, "a.dat: 2 pelaajan vastaukset tallennettu huoneeseen."],
  ];
  for (const [kind, count, other, line] of cases)
    assert.equal(offerOutcome(kind, "a.dat", { outcome: "done", count, other }, true), line, `${kind} ${count}`);
  // What does not name a place reads the same in a room.
  assert.equal(offerOutcome("cancel", "a.dat", undefined, true), "a.dat: tallennetut vastaukset pysyvät ennallaan.");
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

test("a room that lost answers is told with the players then and now", () => {
  assert.equal(
    lostLine(12, 0),
    "Huoneesta on kadonnut vastauksia, jotka tämä sivu näki: pelaajia oli 12, nyt 0. " +
      "Huoneen ylläpitäjä voi palauttaa ne palvelimen kopiosta.",
  );
});
