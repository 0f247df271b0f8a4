// The page's own lines to the player, worded from what the program answered
// and from its limits (bridge.js's limits()).

const kMebibyte = 1024 * 1024;

// Why the program refuses an uploaded file, by the fault it found at `line`.
export function refusal(fault, line, limits) {
  switch (fault) {
    case "too-large":
      return `tiedosto on yli ${Math.floor(limits.largestUpload / kMebibyte)} Mt`;
    case "line-end":
      return `rivi ${line} ei pääty niin kuin pelin rivit (CR LF)`;
    case "byte":
      return `rivillä ${line} on merkki, jota peli ei kirjoita`;
    case "empty-line":
      return `rivi ${line} on tyhjä`;
    case "name-too-long":
      return `rivillä ${line} oleva nimi on yli ${limits.nameBytes} merkkiä`;
    case "line-too-long":
      return `rivillä ${line} oleva vastaus on yli ${limits.answerBytes} merkkiä`;
    case "cut-record":
      return `rivistä ${line} alkaen ei ole kokonaisen pelaajan vastauksia`;
    default:
      return "siinä ei ole yhdenkään pelaajan kokonaisia vastauksia";
  }
}

// The whole line of a refused upload of the file `name`.
export const refused = (name, why) => `${name} ei kelpaa: ${why}. Tallennetut vastaukset pysyvät ennallaan.`;

// Surveys that wait on this device for the room; "" when none does. After
// a numeral other than 1 the noun is partitive, and the verb singular. A
// full room takes none of them until its host acts.
export function waitingLine(waiting, full = false) {
  if (waiting === 0) return "";
  if (full) {
    const surveys = waiting === 1 ? "1 kysely odottaa" : `${waiting} kyselyä odottaa`;
    return (
      `Huone on täynnä: sen palvelin ei ota enempää vastauksia. ${surveys} tällä laitteella, ` +
      "kunnes huoneen ylläpitäjä tekee uuden huoneen tai nostaa sen rajaa."
    );
  }
  if (waiting === 1) return "1 kysely odottaa lähetystä huoneeseen. Se lähetetään, kun huone taas vastaa.";
  return `${waiting} kyselyä odottaa lähetystä huoneeseen. Ne lähetetään, kun huone taas vastaa.`;
}

// The room has lost answers this page saw: another member emptied it,
// wrote over it or removed a player. The page keeps no copy of its own; the
// server's copies put them back.
export const lostLine = (seen, now) =>
  `Huoneesta on kadonnut vastauksia, jotka tämä sivu näki: pelaajia oli ${seen}, nyt ${now}. ` +
  "Huoneen ylläpitäjä voi palauttaa ne palvelimen kopiosta.";

// Players as a count in the line of an upload: "1 jo tallennettu pelaaja",
// "2 jo tallennettua pelaajaa".
const storedPlayers = (n) => (n === 1 ? "1 jo tallennettu pelaaja" : `${n} jo tallennettua pelaajaa`);

// Where an upload's answers go: in a room to the room that every player
// shares, else to this browser's own storage (both illative).
const into = (inRoom) => (inRoom ? "huoneeseen" : "tähän selaimeen");

// The question put to the player about an upload that passed its check;
// `inRoom` when the page plays in a shared room.
export const offerLine = (name, records, inRoom = false) =>
  `${name}: ${records} pelaajan vastaukset. Lisätäänkö ne ${into(inRoom)} tallennettujen perään, ` +
  "vai korvataanko tallennetut niillä?";

// What came of the upload `name` that the player chose to `kind` ("add",
// "replace" or "cancel"): `got` is the program's answer, { outcome, count,
// other, why }, none for "cancel"; `inRoom` as for offerLine.
export function offerOutcome(kind, name, got, inRoom = false) {
  if (kind === "cancel") return `${name}: tallennetut vastaukset pysyvät ennallaan.`;
  if (got.outcome === "refused") return `${name} ei kelpaa. Tallennetut vastaukset pysyvät ennallaan.`;
  if (got.outcome === "damaged") {
    return (
      "Tallennetut vastaukset eivät ole siinä muodossa, jossa peli ne tallentaa, joten niihin ei voi lisätä. " +
      "Lataa ne talteen ja korvaa ne, jos haluat."
    );
  }
  if (got.outcome !== "done") return `Tallentaminen ei onnistunut: ${got.why}`;
  // "N pelaajan vastaukset" reads right for every N but none: the genitive
  // stays singular after a numeral.
  if (kind === "add") {
    const left = got.other > 0 ? ` ${storedPlayers(got.other)} jätettiin pois.` : "";
    if (got.count === 0) return `${name}: ${into(inRoom)} ei lisätty uusia vastauksia.${left}`;
    return `${name}: ${got.count} pelaajan vastaukset lisätty ${into(inRoom)}.${left}`;
  }
  // The upload takes the place of all that was stored, so the line says
  // what it replaced.
  const replaced = got.other > 0 ? ` Ne korvasivat aiemmin tallennetut ${got.other} pelaajan vastaukset.` : "";
  if (got.count === 0) return `${name}: ${into(inRoom)} ei tallennettu vastauksia.${replaced}`;
  return `${name}: ${got.count} pelaajan vastaukset tallennettu ${into(inRoom)}.${replaced}`;
}

// The line beside the buttons about where the answers are kept, outside a
// room: none where the browser gives no storage at all (its red line says
// so); a warning where it answered that it does not promise to keep them
// (`kept` false: a private window's storage ends with the window).
export function storageNote({ blocked, kept }) {
  if (blocked) return null;
  if (kept === false) {
    return {
      text:
        "Vastaukset säilyvät vain tässä selaimessa, eikä se lupaa säilyttää niitä: yksityisessä ikkunassa " +
        "ne katoavat, kun ikkuna suljetaan.",
      warning: true,
    };
  }
  return { text: "Vastaukset säilyvät vain tässä selaimessa.", warning: false };
}

// Said for a while in full screen where the browser keeps Esc to itself.
export const fullscreenHint =
  "Esc, F11 tai Alt+Enter palauttaa ikkunan. Tässä selaimessa Esc ei koko näytöllä mene peliin.";

// Why the browser's storage cannot be used (the storage line's tooltip) or
// failed a step; a fault of the browser's own comes in its own words.
export const storageReasons = {
  none: "ei tallennustilaa",
  noIndexedDB: "tässä selaimessa ei ole IndexedDB-tallennustilaa",
  cannotOpen: "selaimen tallennustilaa ei voitu avata",
  blocked: "toinen välilehti estää tallennustilan käytön",
  newerPage: "sivun uudempi versio otti tallennustilan käyttöönsä",
  openTooLong: (ms) => `tallennustilan avaaminen kesti yli ${ms} millisekuntia`,
  oldTooLong: (ms) => `aiemman tallennustilan lukeminen kesti yli ${ms} millisekuntia`,
  noAnswer: (ms) => `selaimen tallennustila ei vastannut ${ms} millisekunnissa`,
  notTaken: "selaimen tallennustila ei ottanut muutosta vastaan",
  leaseHeld: "toisen välilehden tallennus piti lukkoa liian kauan",
};

// Why the print view gave no print-out, after "analyysia ei tulostettu:".
export const printReasons = {
  cannotOpen: (e) => `tulostusnäkymää ei voitu avata: ${e}`,
  blocked: "selain esti tulostusnäkymän (ponnahdusikkunan)",
  noPrint: "tämä selain ei osaa tulostaa",
  failed: (e) => `tulostusnäkymä ei toiminut: ${e}`,
};
