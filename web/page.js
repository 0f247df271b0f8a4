// The page around the game: starts it, moves answer files between the
// player and the program (download, upload), tells when the browser keeps
// no answers, and shows the end screen once the game has ended. The program
// owns the stored file: the page only hands it bytes and shows its answers.
"use strict";

// The names of the game's program and of its WebAssembly, which carry
// their version's hash on a built site.
const kGameFiles = document.currentScript.dataset;

var Module = {
  canvas: document.getElementById("canvas"),
  locateFile: function (name) {
    return name.endsWith(".wasm") ? kGameFiles.wasm : name;
  },
  // The game takes the keyboard only while it has the focus: a control of
  // the page that Tab reached keeps its keys (Enter and space press it, Tab
  // goes on).
  gameHasFocus: function () {
    const at = document.activeElement;
    return !at || at === document.body || at === document.documentElement || at.id === "screen" || at.id === "typing";
  },
  preRun: [
    function () {
      // Tests fix the star field through the page's address (?seed=N), as
      // they do through VISAMESTARI_SEED for the window.
      const seed = new URLSearchParams(location.search).get("seed");
      if (seed !== null) Module.ENV.VISAMESTARI_SEED = seed;
      if (room.code) Module.ENV.VISAMESTARI_ROOM = room.address(room.code);
    },
  ],
  // The program's calls can be made from here on.
  onRuntimeInitialized: function () {
    Module.vmReady = true;
    fitPicture();
  },
  // The first picture comes once the stored answers are loaded.
  // The program tells which rows of its picture changed.
  onFrame: function (top, bottom) {
    if (Module.firstFrameAt !== undefined) {
      drawScreen(top, bottom);
      return;
    }
    Module.firstFrameAt = performance.now();
    fitPicture();
    keepForOffline();
    document.getElementById("download").disabled = false;
    document.getElementById("download-csv").disabled = false;
    document.getElementById("upload").disabled = false;
  },
  onGameEnd: function () {
    // The program has ended, and a suspended survey with it.
    Module.vmSurveyUnderWay = false;
    Module.canvas.hidden = true;
    document.getElementById("screen").hidden = true;
    document.getElementById("ended").hidden = false;
    Module.ended = true;
  },
  // Before the first picture: a player learns it before any survey.
  onStorageUnavailable: function (why) {
    const line = document.getElementById("storage");
    line.textContent = "Tämä selain ei anna tallentaa: vastauksia ei voi säilyttää.";
    line.title = why;
    line.hidden = false;
  },
  // Surveys that could not reach the room wait on this device.
  onRoomWaiting: function (waiting, why) {
    const line = document.getElementById("outbox");
    line.textContent =
      waiting === 0
        ? ""
        : waiting +
          (waiting === 1 ? " kysely odottaa" : " kyselyä odottaa") +
          " lähetystä huoneeseen. Ne lähetetään, kun huone taas vastaa.";
    line.title = why;
    line.hidden = waiting === 0;
  },
  // Before the first picture only the browser can be at fault.
  onAbort: function () {
    if (Module.firstFrameAt === undefined) cannotRun();
  },
  printErr: function (text) {
    console.error(text);
  },
};

function say(text) {
  document.getElementById("status").textContent = text;
}

// Hands a request to the program, which serves it at its next turn, under
// the lock of every save: resolves to { outcome, count, other, why, bytes }.
function ask(kind, bytes) {
  return new Promise(function (done) {
    (Module.vmRequests = Module.vmRequests || []).push({ kind: kind, bytes: bytes, done: done });
    if (Module.vmWake) Module.vmWake();
  });
}

function save(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type: type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function () {
    URL.revokeObjectURL(url);
  }, 60000);
}

// The stored answers as the command line's CSV, for a spreadsheet (the
// browser has no workbook writer); null when they are no answer file.
function csvOf(bytes) {
  const at = Module._malloc(bytes.length || 1);
  const sizeAt = Module._malloc(4);
  try {
    Module.HEAPU8.set(bytes, at);
    const csv = Module._vm_web_csv_of(at, bytes.length, sizeAt);
    if (!csv) return null;
    const out = Module.HEAPU8.slice(csv, csv + Module.HEAPU32[sizeAt >> 2]);
    Module._free(csv);
    return out;
  } finally {
    Module._free(sizeAt);
    Module._free(at);
  }
}

// The stored vastot.dat as it is, or with `asCsv` true as a CSV table.
async function download(asCsv) {
  const got = await ask("download");
  if (got.outcome === "missing") {
    say("Vastauksia ei ole vielä tallennettu.");
    return;
  }
  if (got.outcome !== "done") {
    say("Vastauksia ei voitu lukea: " + got.why);
    return;
  }
  const bytes = got.bytes || new Uint8Array(0);
  if (asCsv === true) {
    const csv = csvOf(bytes);
    if (!csv) {
      say("Tallennetut vastaukset eivät ole luettavissa taulukoksi.");
      return;
    }
    save(csv, "vastaukset.csv", "text/csv;charset=utf-8");
  } else {
    save(bytes, "vastot.dat", "application/octet-stream");
  }
  say("");
}

// Why the program refuses an uploaded file, by the fault it found.
function refusal(fault, line) {
  switch (fault) {
    case "too-large":
      return "tiedosto on yli 64 Mt";
    case "line-end":
      return "rivi " + line + " ei pääty niin kuin pelin rivit (CR LF)";
    case "byte":
      return "rivillä " + line + " on merkki, jota peli ei kirjoita";
    case "empty-line":
      return "rivi " + line + " on tyhjä";
    case "name-too-long":
      return "rivin " + line + " nimi on yli 8 merkkiä";
    case "line-too-long":
      return "rivin " + line + " vastaus on yli 68 merkkiä";
    case "cut-record":
      return "rivistä " + line + " alkaen ei ole kokonaisen pelaajan vastauksia";
    default:
      return "siinä ei ole yhdenkään pelaajan kokonaisia vastauksia";
  }
}

function check(bytes) {
  const at = Module._malloc(bytes.length || 1);
  try {
    Module.HEAPU8.set(bytes, at);
    Module._vm_web_check_upload(at, bytes.length);
    return Module.vmChecked;
  } finally {
    Module._free(at);
  }
}

// The upload waiting for the player's choice: { name, bytes, records }.
let offered = null;

function showOffer(show) {
  document.getElementById("offer").hidden = !show;
  document.getElementById("upload").disabled = show;
}

async function upload(file) {
  const refused = function (why) {
    say(file.name + " ei kelpaa: " + why + ". Tallennetut vastaukset pysyvät ennallaan.");
  };
  if (file.size > Module._vm_web_largest_upload()) {
    refused(refusal("too-large"));
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  const c = check(bytes);
  if (c.fault !== "none") {
    refused(refusal(c.fault, c.line));
    return;
  }
  offered = { name: file.name, bytes: bytes, records: c.records };
  document.getElementById("offer-text").textContent =
    file.name +
    ": " +
    c.records +
    " pelaajan vastaukset. Lisätäänkö ne tähän selaimeen " +
    "tallennettujen perään, vai korvataanko tallennetut niillä?";
  say("");
  showOffer(true);
}

async function takeOffer(kind) {
  const o = offered;
  offered = null;
  showOffer(false);
  if (!o || kind === "cancel") {
    say(o ? o.name + ": tallennetut vastaukset pysyvät ennallaan." : "");
    return;
  }
  const got = await ask(kind, o.bytes);
  if (got.outcome === "refused") {
    say(o.name + " ei kelpaa. Tallennetut vastaukset pysyvät ennallaan.");
  } else if (got.outcome === "damaged") {
    say(
      "Tallennetut vastaukset eivät ole pelin omaa muotoa, joten niihin ei voi lisätä. " +
        "Lataa ne talteen ja korvaa ne, jos haluat.",
    );
  } else if (got.outcome !== "done") {
    say("Tallentaminen ei onnistunut: " + got.why);
  } else if (kind === "add") {
    say(
      o.name +
        ": " +
        got.count +
        " pelaajan vastaukset lisätty tähän selaimeen." +
        (got.other > 0 ? " " + got.other + " jo tallennettua jätettiin pois." : ""),
    );
  } else {
    // The upload takes the place of all that was stored, so the line says
    // what it replaced.
    say(
      o.name +
        ": " +
        got.count +
        " pelaajan vastaukset tallennettu tähän selaimeen." +
        (got.other > 0 ? " Ne korvasivat aiemmin tallennetut " + got.other + " pelaajan vastaukset." : ""),
    );
  }
}

// The buttons never take the keyboard from the game (nor a touch screen's
// keyboard from the field it types into).
for (const b of document.querySelectorAll("button")) {
  b.addEventListener("mousedown", function (e) {
    e.preventDefault();
  });
}
document.getElementById("download").addEventListener("click", function () {
  download(false);
});
document.getElementById("download-csv").addEventListener("click", function () {
  download(true);
});
document.getElementById("offer-save").addEventListener("click", function () {
  download(false);
});
document.getElementById("offer-add").addEventListener("click", function () {
  takeOffer("add");
});
document.getElementById("offer-replace").addEventListener("click", function () {
  takeOffer("replace");
});
document.getElementById("offer-cancel").addEventListener("click", function () {
  takeOffer("cancel");
});
document.getElementById("upload").addEventListener("click", function () {
  document.getElementById("upload-file").click();
});
document.getElementById("upload-file").addEventListener("change", function (e) {
  const file = e.target.files[0];
  e.target.value = "";
  if (file) upload(file);
});
document.getElementById("again").addEventListener("click", function () {
  location.reload();
});

// A survey lives only in the running program: leaving the page ends it.
window.addEventListener("beforeunload", function (e) {
  if (!Module.vmSurveyUnderWay) return;
  e.preventDefault();
  e.returnValue = "";
});

// Asks the browser not to clear the answers under storage pressure (a
// secure page only; elsewhere the browser has no such promise to give).
if (navigator.storage && navigator.storage.persist) {
  navigator.storage
    .persisted()
    .then(function (kept) {
      if (!kept) return navigator.storage.persist();
    })
    .catch(function () {});
}

// What the picture says, for a screen reader: one line per text row of the
// game's screen. The program hands over only the rows whose text changed,
// and a live region reads what changes: a question once as it comes, the
// answer's row again as it is typed.
const screenText = document.getElementById("screen-text");
const screenRows = [];
for (let row = 0; row < 30; ++row) screenRows.push(screenText.appendChild(document.createElement("div")));
Module.onTextRow = function (row, text) {
  screenRows[row].textContent = text;
};

// Touch screens: a tap on the game brings up the device's keyboard through
// the hidden field, whose text goes to the game as keys: what the field
// gained since the last look is typed, what it lost is taken back with
// Backspace (a word that autocorrect or a suggestion replaced comes as its
// Backspaces and its new characters). Each character is one key. A
// physical keyboard's keys are taken by the game before they reach the
// field, so nothing is typed twice.
const typing = document.getElementById("typing");
let typed = "";

function gameKey(key) {
  if (!Module.vmReady) return;
  const at = Module._malloc(16);
  try {
    Module.stringToUTF8(key, at, 16);
    Module._vm_web_key(at);
  } finally {
    Module._free(at);
  }
}

function followField() {
  const now = typing.value;
  const was = Array.from(typed),
    is = Array.from(now);
  let same = 0;
  while (same < was.length && same < is.length && was[same] === is[same]) ++same;
  for (let i = same; i < was.length; ++i) gameKey("Backspace");
  for (let i = same; i < is.length; ++i) gameKey(is[i]);
  typed = now;
}

function clearField() {
  typing.value = "";
  typed = "";
}

typing.addEventListener("beforeinput", function (e) {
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
typing.addEventListener("input", function (e) {
  if (e.isComposing) return; // the word is typed once it is composed
  followField();
});
typing.addEventListener("compositionend", followField);
// A new line of text starts with every screen the field is left on.
typing.addEventListener("blur", clearField);

// A touch screen that does not call itself one (a browser that reports a
// fine pointer, a laptop's touch screen) gets the key bar at its first touch.
window.addEventListener(
  "pointerdown",
  function (e) {
    if (e.pointerType === "touch") document.body.classList.add("touched");
  },
  { capture: true, passive: true },
);

document.getElementById("screen").addEventListener("click", function () {
  typing.focus({ preventScroll: true });
});
for (const b of document.querySelectorAll("#keybar button")) {
  b.addEventListener("click", function () {
    if (b.dataset.key === "Enter" || b.dataset.key === "Escape") clearField();
    gameKey(b.dataset.key);
  });
}

// The picture takes what the bars leave of the visible height, which a
// touch screen's keyboard shrinks, so the editor's row stays in sight. It is
// placed as the window version places it (the program's plan, for device
// pixels): a whole multiple as it is, any other size enlarged by a whole
// factor without filtering and then fitted with smoothing.
const screen = document.getElementById("screen");
const screenContext = screen.getContext("2d", { alpha: false });

// Rows `top` to `bottom` (exclusive; the whole picture when not given) are
// enlarged onto the screen: a blinking cursor or arrow costs its own rows,
// not the whole enlarged picture.
function drawScreen(top, bottom) {
  if (!(top >= 0 && bottom > top && bottom <= 480)) {
    top = 0;
    bottom = 480;
  }
  const f = screen.height / 480;
  screenContext.imageSmoothingEnabled = false;
  screenContext.drawImage(Module.canvas, 0, top, 640, bottom - top, 0, top * f, 640 * f, (bottom - top) * f);
}

// A touch screen (one that shows the key bar) held on its side has the bars
// in a column beside the picture.
const landscape = window.matchMedia("(orientation: landscape)");

function fitPicture() {
  const keybar = document.getElementById("keybar");
  const beside = landscape.matches && getComputedStyle(keybar).display !== "none";
  document.body.classList.toggle("beside", beside);
  const bars = beside ? 0 : keybar.offsetHeight + document.getElementById("side").offsetHeight;
  const view = window.visualViewport ? window.visualViewport.height : window.innerHeight;
  const width = document.documentElement.clientWidth - (beside ? keybar.offsetWidth : 0);
  const height = Math.max(1, view - bars);
  if (!Module.vmReady) {
    screen.style.width = Math.min(width, (height * 4) / 3) + "px";
    screen.style.height = Math.min((width * 3) / 4, height) + "px";
    return;
  }
  const dpr = window.devicePixelRatio || 1;
  Module._vm_web_plan(Math.floor(width * dpr), Math.floor(height * dpr));
  let plan = Module.vmPlan;
  if (plan.width < 640) {
    // Below its own size the picture would lose rows: the bars go below it
    // instead, where the page scrolls to them.
    Module._vm_web_plan(Math.floor(width * dpr), Math.floor(view * dpr));
    if (Module.vmPlan.width >= 640) plan = Module.vmPlan;
    else Module.vmPlan = plan; // the one shown
  }
  // The browser's last step filters linearly over half a pixel of the
  // enlarged picture: enlarged enough, that stays away from the middle of
  // every picture pixel, which keeps its exact colour.
  const ratio = plan.width / 640;
  const factor =
    plan.linear && ratio > 1
      ? Math.min(8, Math.max(plan.prescale, Math.floor(ratio / (ratio - 1)) + 1))
      : plan.prescale;
  if (screen.width !== 640 * factor) {
    screen.width = 640 * factor;
    screen.height = 480 * factor;
  }
  // On whole device pixels, so that the browser shifts nothing by a part
  // of one.
  const portrait = width < height;
  const top = portrait ? 0 : plan.y;
  const stage = document.getElementById("stage");
  stage.style.height = (portrait ? plan.height : Math.max(plan.height, Math.floor(height * dpr))) / dpr + "px";
  screen.style.left = plan.x / dpr + "px";
  screen.style.top = top / dpr + "px";
  screen.style.width = plan.width / dpr + "px";
  screen.style.height = plan.height / dpr + "px";
  screen.style.imageRendering = plan.linear ? "auto" : "pixelated";
  drawScreen();
}
if (window.ResizeObserver) {
  const watch = new ResizeObserver(fitPicture);
  watch.observe(document.getElementById("keybar"));
  watch.observe(document.getElementById("side"));
}
if (window.visualViewport) window.visualViewport.addEventListener("resize", fitPicture);
window.addEventListener("resize", fitPicture);
fitPicture();

document.getElementById("fullscreen").addEventListener("click", function () {
  if (document.fullscreenElement) document.exitFullscreen();
  else if (document.documentElement.requestFullscreen)
    document.documentElement.requestFullscreen().catch(function () {});
});

// A shared room on this site's own server: the page's link (#huone=CODE)
// joins one, "Uusi huone" makes one with a code of 128 random bits.
const room = {
  code: null,
  codeOf: function (hash) {
    const m = /^#huone=([A-Za-z0-9_-]{1,64})$/.exec(hash);
    return m ? m[1] : null;
  },
  address: function (code) {
    return location.origin + "/huoneet/" + code + "/";
  },
  link: function (code) {
    return location.origin + location.pathname + location.search + "#huone=" + code;
  },
  // 16 random bytes in base32 (RFC 4648's alphabet in lower case, no
  // padding): 26 letters and digits that survive any chat or address bar.
  newCode: function () {
    const alphabet = "abcdefghijklmnopqrstuvwxyz234567";
    let code = "",
      value = 0,
      bits = 0;
    for (const b of crypto.getRandomValues(new Uint8Array(16))) {
      value = (value << 8) | b;
      bits += 8;
      while (bits >= 5) {
        bits -= 5;
        code += alphabet[(value >> bits) & 31];
      }
      value &= (1 << bits) - 1;
    }
    if (bits > 0) code += alphabet[(value << (5 - bits)) & 31];
    return code;
  },
};
room.code = room.codeOf(location.hash);

if (room.code) {
  // Said before any survey: in a room every player reads every answer.
  const privacy = document.getElementById("privacy");
  privacy.textContent = privacy.dataset.room;
  const note = document.getElementById("note");
  const link = document.createElement("a");
  link.id = "room-link";
  link.href = room.link(room.code);
  link.textContent = link.href;
  note.textContent = "Huoneen linkki: ";
  note.appendChild(link);
}

// Another room's link in this tab: the game starts again in that room.
window.addEventListener("hashchange", function () {
  if (room.codeOf(location.hash) !== room.code) location.reload();
});

document.getElementById("new-room").addEventListener("click", async function () {
  const button = document.getElementById("new-room");
  button.disabled = true;
  const code = room.newCode();
  try {
    const made = await fetch("/huoneet/" + code + "/", { method: "MKCOL", cache: "no-store" });
    if (made.status !== 201) throw new Error("palvelin vastasi " + made.status);
  } catch (e) {
    say("Uutta huonetta ei voitu tehdä: " + e.message);
    button.disabled = false;
    return;
  }
  location.hash = "huone=" + code;
});

// The game needs WebAssembly; a browser without it (or one that blocks it)
// gets a line that says so instead of a black picture.
function cannotRun() {
  Module.canvas.hidden = true;
  document.getElementById("screen").hidden = true;
  document.getElementById("cannot").hidden = false;
}

// Once the game runs, the site is kept in the browser by its service
// worker, so that it starts without a network next time. Only a secure page
// (https, or this machine) can have one. A new version found meanwhile is
// taken into use by the next load.
function keepForOffline() {
  if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
  const had = !!navigator.serviceWorker.controller;
  navigator.serviceWorker.addEventListener("controllerchange", function () {
    if (had) say("Pelistä on uusi versio: se tulee käyttöön, kun avaat sivun uudelleen.");
  });
  navigator.serviceWorker.register("service-worker.js", { updateViaCache: "none" }).catch(function () {});
}

if (typeof WebAssembly === "object" && typeof WebAssembly.instantiate === "function") {
  const game = document.createElement("script");
  game.src = kGameFiles.game;
  game.async = true;
  document.body.appendChild(game);
} else {
  cannotRun();
}
