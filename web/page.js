// The page around the game: starts it, offers the stored answers for
// download and takes an uploaded answer file, and shows the end screen once
// the game has ended.
"use strict";

// The game's folder in the browser's storage (src/main/web_main.cpp).
const kAnswerFile = "/vastot/vastot.dat";
const kUploadFile = "/vastot/vastot.upload";

var Module = {
  canvas: document.getElementById("canvas"),
  preRun: [
    function () {
      // Tests fix the star field through the page's address (?seed=N), as
      // they do through VISAMESTARI_SEED for the window.
      const seed = new URLSearchParams(location.search).get("seed");
      if (seed !== null) Module.ENV.VISAMESTARI_SEED = seed;
    },
  ],
  // The first picture comes once the stored answers are loaded.
  onFrame: function () {
    if (Module.firstFrameAt !== undefined) return;
    Module.firstFrameAt = performance.now();
    document.getElementById("download").disabled = false;
    document.getElementById("download-csv").disabled = false;
    document.getElementById("upload").disabled = false;
  },
  onGameEnd: function () {
    Module.canvas.hidden = true;
    document.getElementById("ended").hidden = false;
    Module.ended = true;
  },
  printErr: function (text) {
    console.error(text);
  },
};

function say(text) {
  document.getElementById("status").textContent = text;
}

function syncStorage(populate) {
  return new Promise(function (resolve, reject) {
    Module.FS.syncfs(populate, function (err) {
      if (err) reject(err);
      else resolve();
    });
  });
}

// The game's saves take the same lock, so the file is never read or replaced
// in the middle of one, in this tab or another.
function withAnswerLock(work) {
  return navigator.locks ? navigator.locks.request("visamestari-vastot", work) : work();
}

function exists(path) {
  return Module.FS.analyzePath(path).exists;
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
  let bytes = null;
  try {
    bytes = await withAnswerLock(async function () {
      await syncStorage(true);
      return exists(kAnswerFile) ? Module.FS.readFile(kAnswerFile) : null;
    });
  } catch (e) {
    say("Vastauksia ei voitu lukea: " + e);
    return;
  }
  if (!bytes) {
    say("Vastauksia ei ole vielä tallennettu.");
    return;
  }
  let name = "vastot.dat";
  let type = "application/octet-stream";
  if (asCsv === true) {
    bytes = csvOf(bytes);
    if (!bytes) {
      say("Tallennetut vastaukset eivät ole luettavissa taulukoksi.");
      return;
    }
    name = "vastaukset.csv";
    type = "text/csv;charset=utf-8";
  }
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
  say("");
}

// The whole records of the file as the game's own reader counts them; 0 when
// it is no answer file.
function recordsOf(bytes) {
  const at = Module._malloc(bytes.length || 1);
  try {
    Module.HEAPU8.set(bytes, at);
    return Module._vm_web_records_of_upload(at, bytes.length) >>> 0;
  } finally {
    Module._free(at);
  }
}

async function upload(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const records = recordsOf(bytes);
  if (records === 0) {
    say(file.name + " ei kelpaa: siinä ei ole yhdenkään pelaajan kokonaisia vastauksia. " +
        "Tallennetut vastaukset pysyvät ennallaan.");
    return;
  }
  let replaced = 0;
  try {
    await withAnswerLock(async function () {
      await syncStorage(true);
      if (exists(kAnswerFile)) replaced = recordsOf(Module.FS.readFile(kAnswerFile));
      // A complete copy first, then one rename, as the game saves.
      Module.FS.writeFile(kUploadFile, bytes);
      Module.FS.rename(kUploadFile, kAnswerFile);
      try {
        await syncStorage(false);
      } catch (e) {
        await syncStorage(true).catch(function () {});
        throw e;
      }
    });
  } catch (e) {
    say("Tallentaminen ei onnistunut: " + e);
    return;
  }
  // A record is one player's answers; the upload takes the place of all that
  // was stored, so the line says what it replaced.
  say(file.name + ": " + records + " pelaajan vastaukset tallennettu tähän selaimeen." +
      (replaced > 0 ? " Ne korvasivat aiemmin tallennetut " + replaced + " pelaajan vastaukset."
                    : ""));
}

// The buttons never take the keyboard from the game.
for (const id of ["download", "download-csv", "upload", "again"]) {
  document.getElementById(id).addEventListener("mousedown", function (e) {
    e.preventDefault();
  });
}
document.getElementById("download").addEventListener("click", download);
document.getElementById("download-csv").addEventListener("click", function () {
  download(true);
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
