// The page around the game: starts it, moves answer files between the
// player and the program (download, upload), tells when the browser keeps
// no answers, and shows the end screen once the game has ended. The program
// owns the stored file: the page only hands it bytes and shows its answers.
// Every call to and from the program goes through bridge.js.
import { startProgram } from "./bridge.js";
import * as language from "./language.js";
import { pictureSpot, placePicture, roughBox, touchBars } from "./placement.js";
import { base32, codeOf, roomAddress, roomLink } from "./room_code.js";
import { codeSide, moduleEdges } from "./room_share.js";
import { fieldEdit, tapOpensKeyboard } from "./text_field.js";
import * as textsFi from "./texts.js";
import * as textsEn from "./texts_en.js";
import { encode } from "./vendor/uqr.js";

const $ = (id) => document.getElementById(id);

// The page's language: a link's ?kieli=, else the player's choice that the
// browser keeps, else Finnish.
const kLanguageKey = "visamestari-kieli";
function keptLanguage() {
  try {
    return localStorage.getItem(kLanguageKey);
  } catch {
    return null;
  }
}
const pageLanguage = language.chosenLanguage(location.search, keptLanguage());
const texts = pageLanguage === "en" ? textsEn : textsFi;
// The page's own line in its language.
const tr = (finnish, english) => (pageLanguage === "en" ? english : finnish);
const canvas = $("canvas");
const screen = $("screen");
const screenContext = screen.getContext("2d", { alpha: false });
const canvasContext = canvas.getContext("2d", { alpha: false });

// The program's calls, once it runs (bridge.js).
let program = null;

// What the page has seen of the program, for its tests and for a look from
// the browser's console: when the first picture came, how many pictures
// came, the placement shown, whether a survey is under way; key() types as
// the page's own controls do, and readFile() reads the game's folder.
const seen = {
  firstFrameAt: undefined,
  frames: 0,
  plan: null,
  surveyUnderWay: false,
  ended: false,
  // Whether Esc is the game's in full screen (the Keyboard Lock API).
  escapeLocked: false,
  // What the browser answered when asked to keep the answers.
  storageKept: undefined,
  key: (name) => gameKey(name),
  readFile: (name) => gameModule.FS.readFile(name),
};
window.visamestari = seen;
let gameModule = null;

function say(text) {
  $("status").textContent = text;
}

function save(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// The stored vastot.dat as it is, or with `asCsv` true as a CSV table (the
// command line's, for a spreadsheet: the browser has no workbook writer).
async function download(asCsv) {
  const got = await program.request("download");
  if (got.outcome === "missing") {
    say(tr("Vastauksia ei ole vielä tallennettu.", "No answers have been stored yet."));
    return;
  }
  if (got.outcome !== "done") {
    say(`${tr("Vastauksia ei voitu lukea", "The answers could not be read")}: ${got.why}`);
    return;
  }
  const bytes = got.bytes || new Uint8Array(0);
  if (asCsv === true) {
    const csv = program.csvOf(bytes);
    if (!csv) {
      say(tr("Tallennetuista vastauksista ei voitu tehdä taulukkoa.", "No table could be made of the stored answers."));
      return;
    }
    save(csv, "vastaukset.csv", "text/csv;charset=utf-8");
  } else {
    save(bytes, "vastot.dat", "application/octet-stream");
  }
  say("");
}

// The upload waiting for the player's choice: { name, bytes, records }.
let offered = null;

function showOffer(show) {
  $("offer").hidden = !show;
  $("upload").disabled = show;
}

async function upload(file) {
  const limits = program.limits();
  if (file.size > limits.largestUpload) {
    say(texts.refused(file.name, texts.refusal("too-large", 0, limits)));
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  const c = program.checkUpload(bytes);
  if (c.fault !== "none") {
    say(texts.refused(file.name, texts.refusal(c.fault, c.line, limits)));
    return;
  }
  offered = { name: file.name, bytes, records: c.records };
  $("offer-text").textContent = texts.offerLine(file.name, c.records, Boolean(roomCode));
  say("");
  showOffer(true);
}

async function takeOffer(kind) {
  const o = offered;
  offered = null;
  showOffer(false);
  if (!o) {
    say("");
    return;
  }
  const got = kind === "cancel" ? null : await program.request(kind, o.bytes);
  say(texts.offerOutcome(kind, o.name, got, Boolean(roomCode)));
}

// The buttons never take the keyboard from the game (nor a touch screen's
// keyboard from the field it types into).
for (const b of document.querySelectorAll("button")) b.addEventListener("mousedown", (e) => e.preventDefault());
const onClick = (id, act) => $(id).addEventListener("click", act);
onClick("download", () => download(false));
onClick("download-csv", () => download(true));
onClick("offer-save", () => download(false));
onClick("offer-add", () => takeOffer("add"));
onClick("offer-replace", () => takeOffer("replace"));
onClick("offer-cancel", () => takeOffer("cancel"));
onClick("upload", () => $("upload-file").click());
onClick("again", () => location.reload());
$("upload-file").addEventListener("change", (e) => {
  const file = e.target.files[0];
  e.target.value = "";
  if (file) upload(file);
});

// A survey lives only in the running program: leaving the page ends it.
window.addEventListener("beforeunload", (e) => {
  if (!seen.surveyUnderWay) return;
  e.preventDefault();
  e.returnValue = "";
});

// Where the answers are kept, said beside the buttons (outside a room, whose
// link stands there): whether the browser gives storage at all, and what it
// answered when asked to keep it.
const storage = { blocked: false, kept: undefined };
function showStorageNote() {
  if (roomCode) return;
  const note = texts.storageNote(storage);
  $("note").hidden = note === null;
  if (note === null) return;
  $("note").textContent = note.text;
  $("note").classList.toggle("warning", note.warning);
}

// Asks the browser not to clear the answers under storage pressure (a
// secure page only; elsewhere the browser has no such promise to give). A
// browser that answers no does not promise to keep them: a private window's
// storage ends with the window.
if (navigator.storage && navigator.storage.persist) {
  navigator.storage
    .persisted()
    .then((kept) => kept || navigator.storage.persist())
    .then((kept) => {
      storage.kept = seen.storageKept = kept;
      showStorageNote();
    })
    .catch(() => {});
}

// What the picture says, for a screen reader: one line per text row of the
// game's screen, to read on demand (the answer's line as typed, without the
// editor's mark), and after them what the program says beyond the text (the
// chooser's position). The program hands over only the rows whose text
// changed. What changed is said once, through a live region of its own: a
// new screen, a highlight moved, another player; typing is never read back
// key by key.
const screenRows = [];
const screenNote = document.createElement("p");
function makeTextRows(rows) {
  while (screenRows.length < rows) screenRows.push($("screen-text").appendChild(document.createElement("div")));
  $("screen-text").appendChild(screenNote);
}

function sayNews(lines) {
  const news = document.createElement("div");
  for (const line of lines) news.appendChild(document.createElement("p")).textContent = line;
  $("screen-news").replaceChildren(news);
}

// On a phone the picture's letters are too small to read: while a line is
// typed, the rows of the screen's text that hold any stand again below it,
// in letters of kLegible CSS pixels or more a line.
const kLegible = 16;
const reading = $("reading");
let readingDue = false;

function showReading() {
  if (reading.hidden || readingDue) return;
  // Once for all the rows that one turn of the program changes.
  readingDue = true;
  queueMicrotask(() => {
    readingDue = false;
    const rows = screenRows.map((r) => r.textContent).filter((t) => t !== "");
    reading.replaceChildren(
      ...rows.map((t) => {
        const line = document.createElement("div");
        line.textContent = t;
        return line;
      }),
    );
  });
}

// Touch screens: a tap on the game brings up the device's keyboard through
// the hidden field, whose text goes to the game as keys (text_field.js). A
// physical keyboard's keys are taken by the game before they reach the
// field, so nothing is typed twice. After every key the program says the
// line it is typing, and the field is made that line: what the game did not
// take (a character it cannot type, one beyond the answer's length) leaves
// the field too, so that later edits, suggestions and Backspaces act on the
// line the player sees.
const typing = $("typing");
// The field's text as the game last had it.
let typed = "";
// The game's line, null where none is typed; kept while a word is composed.
let gameLine = null;
let composing = false;

function showGameLine() {
  if (composing) return;
  const line = gameLine ?? "";
  if (typing.value !== line) typing.value = line;
  typed = line;
}

function gameKey(key) {
  if (program) program.key(key);
}

function followField() {
  const edit = fieldEdit(typed, typing.value);
  for (let i = 0; i < edit.erase; ++i) gameKey("Backspace");
  for (const c of edit.type) gameKey(c);
  typed = typing.value;
}

function clearField() {
  typing.value = "";
  typed = "";
}

typing.addEventListener("beforeinput", (e) => {
  if (e.inputType === "insertLineBreak" || e.inputType === "insertParagraph") {
    e.preventDefault();
    followField();
    gameKey("Enter");
    clearField();
  } else if (e.inputType === "deleteContentBackward" && typing.value === "") {
    // Nothing left in the field: the game's answer may still have text.
    gameKey("Backspace");
  }
});
typing.addEventListener("input", (e) => {
  if (e.isComposing) return; // the word is typed once it is composed
  followField();
});
typing.addEventListener("compositionstart", () => (composing = true));
typing.addEventListener("compositionend", () => {
  composing = false;
  followField();
});
// The field comes back with the game's line, whatever it held when it was
// left.
typing.addEventListener("focus", showGameLine);

// A touch screen that does not call itself one (a browser that reports a
// fine pointer, a laptop's touch screen) gets the key bar at its first touch.
// The pointer of the last press, for the tap that follows it.
let pointerType = "";
window.addEventListener(
  "pointerdown",
  (e) => {
    pointerType = e.pointerType || "";
    if (e.pointerType === "touch") document.body.classList.add("touched");
  },
  { capture: true, passive: true },
);

// A tap that the screen shown gives keys to (a title, a menu's line) types
// them; elsewhere it brings up the keyboard (a touch's, not a mouse's).
screen.addEventListener("click", (e) => {
  if (program) {
    const at = pictureSpot(e.clientX, e.clientY, screen.getBoundingClientRect(), program.limits());
    if (program.tap(at.x, at.y) > 0) return;
  }
  if (tapOpensKeyboard(e.pointerType ?? pointerType)) typing.focus({ preventScroll: true });
});
for (const b of document.querySelectorAll("#keybar button")) {
  b.addEventListener("click", () => {
    if (b.dataset.key === "Enter" || b.dataset.key === "Escape") clearField();
    gameKey(b.dataset.key);
  });
}

// The game's control of the keyboard: a control of the page that Tab reached
// keeps its keys (Enter and space press it, Tab goes on).
function controlHasFocus() {
  // The room's link over the picture keeps every key.
  if (!$("share").hidden) return true;
  const at = document.activeElement;
  return !(!at || at === document.body || at === document.documentElement || at.id === "screen" || at.id === "typing");
}

// The picture takes what the bars leave of the visible height, which a
// touch screen's keyboard shrinks, so the editor's row stays in sight. It is
// placed as the window version places it (the program's plan, for device
// pixels): a whole multiple as it is, any other size enlarged by a whole
// factor without filtering and then fitted with smoothing.

// Rows `top` to `bottom` (exclusive; the whole picture when not given) are
// enlarged onto the screen: a blinking cursor or arrow costs its own rows,
// not the whole enlarged picture.
function drawScreen(top, bottom) {
  // Nothing to enlarge before the first picture.
  if (!program || seen.frames === 0) return;
  const { width, height } = program.limits();
  if (!(top >= 0 && bottom > top && bottom <= height)) {
    top = 0;
    bottom = height;
  }
  const f = screen.height / height;
  screenContext.imageSmoothingEnabled = false;
  screenContext.drawImage(canvas, 0, top, width, bottom - top, 0, top * f, width * f, (bottom - top) * f);
}

// A touch screen (one that shows the key bar) held on its side has the bars
// in a column beside the picture.
const landscape = window.matchMedia("(orientation: landscape)");

// The footer's height when it last showed.
let sideHeight = 0;

// On a touch screen held upright (one that shows the key bar), the reading
// strip and the footer take what the picture leaves them (touchBars); the
// height left for the picture.
function fitBars(width, view) {
  const keybar = $("keybar");
  const side = $("side");
  const limits = program.limits();
  if (!document.body.classList.contains("squeezed")) sideHeight = side.offsetHeight;
  const bars = touchBars({
    width,
    view,
    keybar: keybar.offsetHeight,
    side: sideHeight,
    strip: reading.hidden ? 0 : reading.offsetHeight,
    limits,
    typing: gameLine !== null,
    legible: kLegible,
  });
  if (reading.hidden === bars.reading) {
    reading.hidden = !bars.reading;
    showReading();
  }
  document.body.classList.toggle("squeezed", !bars.footer);
  return bars.height;
}

function fitPicture() {
  const keybar = $("keybar");
  const touch = getComputedStyle(keybar).display !== "none";
  const beside = landscape.matches && touch;
  document.body.classList.toggle("beside", beside);
  const view = window.visualViewport ? window.visualViewport.height : window.innerHeight;
  const width = document.documentElement.clientWidth - (beside ? keybar.offsetWidth : 0);
  if (!touch || beside || !program) {
    reading.hidden = true;
    document.body.classList.remove("squeezed");
  }
  const height =
    touch && !beside && program
      ? fitBars(width, view)
      : Math.max(1, view - (beside ? 0 : keybar.offsetHeight + $("side").offsetHeight));
  if (!program) {
    // Until the program can plan, the sides of the picture as the page has
    // them.
    const box = roughBox(width, height, screen.width / screen.height);
    screen.style.width = `${box.width}px`;
    screen.style.height = `${box.height}px`;
    return;
  }
  const limits = program.limits();
  const dpr = window.devicePixelRatio || 1;
  const fit = placePicture({ width, height, view, dpr, plan: program.plan, limits });
  seen.plan = fit.plan;
  if (screen.width !== limits.width * fit.factor) {
    screen.width = limits.width * fit.factor;
    screen.height = limits.height * fit.factor;
  }
  $("stage").style.height = `${fit.stageHeight}px`;
  screen.style.left = `${fit.left}px`;
  screen.style.top = `${fit.top}px`;
  screen.style.width = `${fit.width}px`;
  screen.style.height = `${fit.height}px`;
  screen.style.imageRendering = fit.smooth ? "auto" : "pixelated";
  drawScreen();
}
if (window.ResizeObserver) {
  const watch = new ResizeObserver(fitPicture);
  watch.observe($("keybar"));
  watch.observe($("side"));
  watch.observe(reading);
}
if (window.visualViewport) window.visualViewport.addEventListener("resize", fitPicture);
window.addEventListener("resize", fitPicture);
fitPicture();

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(() => {});
}
onClick("fullscreen", toggleFullscreen);

// The button keeps the other language and starts the page again in it.
if (pageLanguage === "en") {
  document.documentElement.lang = "en";
  language.applyTexts(language.kEnglish, $);
}
$("language").textContent = language.switchLabel(pageLanguage);
$("language").lang = language.otherLanguage(pageLanguage);
onClick("language", () => {
  try {
    localStorage.setItem(kLanguageKey, language.otherLanguage(pageLanguage));
  } catch {
    // Without storage the link's choice is the only one: the address keeps it.
    const url = new URL(location.href);
    url.searchParams.set("kieli", language.otherLanguage(pageLanguage));
    location.assign(url.href);
    return;
  }
  // The same address with a room's #huone= would only move in the page.
  const next = language.addressWithoutChoice(location.href);
  if (next === location.href) location.reload();
  else location.assign(next);
});
seen.language = pageLanguage;

// Full screen is the game's: only the picture shows (page.css). Where the
// browser lets the page keep Esc (the Keyboard Lock API), Esc goes to the
// game, so that Esc, Esc abandons a survey there as in a window; F11,
// Alt+Enter and the button still leave. Where it does not, Esc leaves full
// screen, and the page says so for a while.
const kHintMs = 6000;
let hintTimer = null;
function showFullscreenHint(show) {
  clearTimeout(hintTimer);
  $("fullscreen-hint").textContent = show ? texts.fullscreenHint : "";
  $("fullscreen-hint").hidden = !show;
  if (show) hintTimer = setTimeout(() => showFullscreenHint(false), kHintMs);
}
document.addEventListener("fullscreenchange", () => {
  const keyboard = navigator.keyboard;
  if (!document.fullscreenElement) {
    showFullscreenHint(false);
    seen.escapeLocked = false;
    if (keyboard && keyboard.unlock) keyboard.unlock();
  } else if (keyboard && keyboard.lock) {
    keyboard.lock(["Escape"]).then(
      () => (seen.escapeLocked = !!document.fullscreenElement),
      () => showFullscreenHint(true),
    );
  } else {
    showFullscreenHint(true);
  }
  fitPicture();
});

// A shared room on this site's own server: the page's link (#huone=CODE)
// joins one, "Uusi huone" makes one.
const roomCode = codeOf(location.hash);

if (roomCode) {
  // Said before any survey: in a room every player reads every answer.
  const privacy = $("privacy");
  privacy.textContent = privacy.dataset.room;
  const note = $("note");
  const link = document.createElement("a");
  link.id = "room-link";
  link.href = roomLink(location, roomCode);
  link.textContent = link.href;
  note.textContent = tr("Huoneen linkki: ", "The room's link: ");
  note.appendChild(link);
}

// The room's link to pass on, over the picture: a QR code to scan from
// across the room (drawn by uqr, at error correction level M, with its quiet
// zone of four modules), the link to copy, and the browser's share sheet
// where it has one. "Uusi huone" shows it once the new room's page has
// loaded; "Näytä huoneen QR-koodi" whenever asked.
const share = $("share");
const kShareOnLoad = "visamestari-share";

function drawRoomCode(link) {
  const code = encode(link, { ecc: "M", border: 4 });
  const canvas = $("share-code");
  const dpr = window.devicePixelRatio || 1;
  const pixels = Math.round(codeSide(document.documentElement.clientWidth, window.innerHeight) * dpr);
  canvas.width = pixels;
  canvas.height = pixels;
  canvas.style.width = canvas.style.height = `${pixels / dpr}px`;
  const c = canvas.getContext("2d", { alpha: false });
  c.fillStyle = "#fff";
  c.fillRect(0, 0, pixels, pixels);
  c.fillStyle = "#000";
  const edges = moduleEdges(code.size, pixels);
  for (let y = 0; y < code.size; ++y) {
    for (let x = 0; x < code.size; ++x) {
      if (code.data[y][x]) c.fillRect(edges[x], edges[y], edges[x + 1] - edges[x], edges[y + 1] - edges[y]);
    }
  }
}

function showShare() {
  const link = roomLink(location, roomCode);
  $("share-link").textContent = link;
  $("share-status").textContent = "";
  $("share-send").hidden = typeof navigator.share !== "function";
  share.hidden = false;
  drawRoomCode(link);
  $("share-copy").focus({ preventScroll: true });
}

function hideShare() {
  share.hidden = true;
  screen.focus({ preventScroll: true });
}

async function copyLink() {
  const link = $("share-link").textContent;
  try {
    await navigator.clipboard.writeText(link);
    $("share-status").textContent = tr("Linkki on kopioitu.", "The link is copied.");
  } catch {
    // No clipboard for this page (not a secure one, or refused): the link
    // is selected for the player's own copy.
    const range = document.createRange();
    range.selectNodeContents($("share-link"));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    $("share-status").textContent = tr("Kopioi valittu linkki (Ctrl+C).", "Copy the selected link (Ctrl+C).");
  }
}

if (roomCode) {
  $("show-code").hidden = false;
  onClick("show-code", showShare);
  onClick("share-close", hideShare);
  onClick("share-copy", copyLink);
  onClick("share-send", () =>
    navigator.share({ title: "Visamestari", url: $("share-link").textContent }).catch(() => {}),
  );
  document.addEventListener("keydown", (e) => {
    if (e.key === "Escape" && !share.hidden) {
      e.preventDefault();
      hideShare();
    }
  });
  window.addEventListener("resize", () => {
    if (!share.hidden) drawRoomCode($("share-link").textContent);
  });
  let made = null;
  try {
    made = sessionStorage.getItem(kShareOnLoad);
    sessionStorage.removeItem(kShareOnLoad);
  } catch {}
  if (made === roomCode) showShare();
}

// Another room's link in this tab: the game starts again in that room.
window.addEventListener("hashchange", () => {
  if (codeOf(location.hash) !== roomCode) location.reload();
});

onClick("new-room", async () => {
  const button = $("new-room");
  button.disabled = true;
  const code = base32(crypto.getRandomValues(new Uint8Array(16)));
  try {
    const made = await fetch(`/huoneet/${code}/`, { method: "MKCOL", cache: "no-store" });
    if (made.status !== 201) throw new Error(`${tr("palvelin vastasi", "the server answered")} ${made.status}`);
  } catch (e) {
    say(`${tr("Uutta huonetta ei voitu tehdä", "No new room could be made")}: ${e.message}`);
    button.disabled = false;
    return;
  }
  try {
    sessionStorage.setItem(kShareOnLoad, code);
  } catch {}
  location.hash = `huone=${code}`;
});

// The game needs WebAssembly; a browser without it (or one that blocks it)
// gets a line that says so instead of a black picture.
function cannotRun() {
  canvas.hidden = true;
  screen.hidden = true;
  $("cannot").hidden = false;
}

// Once the game runs, the site is kept in the browser by its service
// worker, so that it starts without a network next time. Only a secure page
// (https, or this machine) can have one. A new version found meanwhile is
// taken into use by the next load, and a page that came from an earlier
// one says so. It listens from its start: the browser's own look for a new
// version, at the load, can have it take over before the first picture.
if ("serviceWorker" in navigator && window.isSecureContext && navigator.serviceWorker.controller) {
  navigator.serviceWorker.addEventListener("controllerchange", () =>
    say(
      tr(
        "Pelistä on uusi versio: se tulee käyttöön, kun avaat sivun uudelleen.",
        "There is a new version of the game: it comes into use when you open the page again.",
      ),
    ),
  );
}

function keepForOffline() {
  if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
  navigator.serviceWorker.register("service-worker.js", { updateViaCache: "none" }).catch(() => {});
}

// The first picture comes once the stored answers are loaded; it counts as
// come once it is on the screen.
function firstFrame() {
  fitPicture();
  seen.firstFrameAt = performance.now();
  performance.mark("visamestari-first-frame");
  keepForOffline();
  for (const id of ["download", "download-csv", "upload"]) $(id).disabled = false;
}

// The page's side of the bridge (bridge.js lists each call).
const page = {
  printReasons: texts.printReasons,
  storageReasons: texts.storageReasons,
  ready(calls) {
    program = calls;
    makeTextRows(program.limits().rows);
    fitPicture();
  },
  show(image, top, bottom) {
    canvasContext.putImageData(image, 0, 0, 0, top, image.width, bottom - top);
    ++seen.frames;
    if (seen.firstFrameAt === undefined) firstFrame();
    else drawScreen(top, bottom);
  },
  textRow(row, text) {
    screenRows[row].textContent = text;
    showReading();
  },
  readerNote: (text) => (screenNote.textContent = text),
  readerNews: sayNews,
  line(line, typing) {
    const was = gameLine !== null;
    gameLine = typing ? line : null;
    showGameLine();
    if (typing !== was) fitPicture();
  },
  ended() {
    // The program has ended, and a suspended survey with it.
    seen.surveyUnderWay = false;
    canvas.hidden = true;
    screen.hidden = true;
    $("ended").hidden = false;
    seen.ended = true;
  },
  // Before the first picture: a player learns it before any survey.
  storageUnavailable(why) {
    const line = $("storage");
    line.textContent = tr(
      "Tämä selain ei anna tallentaa: vastauksia ei voi säilyttää.",
      "This browser does not allow storing: the answers cannot be kept.",
    );
    line.title = why;
    line.hidden = false;
    storage.blocked = true;
    showStorageNote();
  },
  // Surveys that could not reach the room wait on this device.
  roomWaiting(waiting, full, why) {
    const line = $("outbox");
    line.textContent = texts.waitingLine(waiting, full);
    line.title = why;
    line.hidden = waiting === 0;
  },
  // Another member emptied the room, or wrote over it: said in the page's
  // words, the program's line on hover.
  roomLost(seen, now, line) {
    const shown = $("failure");
    shown.textContent = texts.lostLine(seen, now);
    shown.title = line;
    shown.hidden = false;
  },
  // The program's screen says only that a save or a print failed; here is
  // why, until the next failure.
  failure(line) {
    const shown = $("failure");
    shown.textContent = line;
    shown.title = "";
    shown.hidden = false;
  },
  survey: (underWay) => (seen.surveyUnderWay = underWay),
  controlHasFocus,
  toggleFullscreen,
  // Before the first picture only the browser can be at fault.
  abort() {
    if (seen.firstFrameAt === undefined) cannotRun();
  },
};

// Tests fix the star field through the page's address (?seed=N), as they do
// through VISAMESTARI_SEED for the window.
const env = {};
const seed = new URLSearchParams(location.search).get("seed");
if (seed !== null) env.VISAMESTARI_SEED = seed;
if (roomCode) env.VISAMESTARI_ROOM = roomAddress(location.origin, roomCode);
env.VISAMESTARI_LANGUAGE = pageLanguage;

if (typeof WebAssembly === "object" && typeof WebAssembly.instantiate === "function") {
  performance.mark("visamestari-modules");
  import("./visamestari.js")
    .then((game) => startProgram(game.default, page, env))
    .then((module) => (gameModule = module))
    .catch((e) => {
      console.error(e);
      page.abort();
    });
} else {
  cannotRun();
}
