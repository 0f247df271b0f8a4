// The game's folder kept in the site's IndexedDB, shared by every tab of the
// page; the program's WebStore (web_store.cpp) calls it through the bridge.
//
// One object store holds three values: "files" (every file of the folder by
// name, as bytes), "generation" (a count raised by every write of "files")
// and "lease" (the lock of a page without Web Locks). Each step is one
// transaction, and each ends within kStepMs whatever the browser does:
// a refused, aborted or hung transaction is a failed step, never a wait
// without end.
const kDatabase = "visamestari";
const kObjects = "folder";
const kLockName = "visamestari-vastot";
// The longest a step of the storage may take; a save is a load and a
// flush, so it ends well within 10 s.
const kStepMs = 4000;
// How long a save waits for another tab's lock (as the desktop waits for
// another program's), and how long an unreleased lease of a tab that went
// away stands in the way.
const kLockWaitMs = 10000;
const kLeaseMs = 15000;
const kLeaseRetryMs = 25;
// Where the build with emscripten's IDBFS kept the folder; its answer file
// is taken over once.
const kOldDatabase = "/vastot";
const kOldAnswerFile = "/vastot/vastot.dat";

let db = null;
let why = null; // why the storage cannot be used (a fault), null when it can
let generation = 0; // of the files last loaded or flushed
let release = null; // ends the held Web Lock
let lease = null; // the held lease's owner
const tab = Date.now().toString(36) + Math.random().toString(36).slice(2);

// A fault of the storage's own, worded in the page's language by
// reasonText: `reason` names a line of the texts' storageReasons, `value` is
// what that line takes (a count of milliseconds).
class StorageFault extends Error {
  constructor(reason, value) {
    super(value === undefined ? reason : reason + " " + value);
    this.reason = reason;
    this.value = value;
  }
}

// What `fault` (thrown by the storage) says in the words of `reasons` (the
// texts' storageReasons); a fault of the browser's own says its own words.
function reasonText(fault, reasons) {
  const line = fault instanceof StorageFault ? reasons[fault.reason] : undefined;
  if (line === undefined) return String(fault && fault.message ? fault.message : fault);
  return typeof line === "function" ? line(fault.value) : line;
}

function timeout(ms, reason) {
  let timer = null;
  const promise = new Promise(function (_, fail) {
    timer = setTimeout(function () {
      fail(new StorageFault(reason, ms));
    }, ms);
  });
  return {
    promise: promise,
    stop: function () {
      clearTimeout(timer);
    },
  };
}

// Resolves to what `work(store)` returned once the transaction (on `database`,
// the one opened) has committed; fails when it aborts, errs or takes longer than kStepMs (it
// is then aborted, so it can commit nothing later).
function step(mode, work, database = db) {
  return new Promise(function (resolve, fail) {
    if (!database) {
      fail(why || new StorageFault("none"));
      return;
    }
    let tx;
    try {
      tx = database.transaction(kObjects, mode);
    } catch (e) {
      fail(e);
      return;
    }
    let result;
    let over = false;
    const timer = setTimeout(function () {
      if (over) return;
      try {
        tx.abort();
      } catch (e) {
        return; // already finished: its own event comes
      }
      over = true;
      fail(new StorageFault("noAnswer", kStepMs));
    }, kStepMs);
    const end = function (ok, err) {
      if (over) return;
      over = true;
      clearTimeout(timer);
      if (ok) resolve(result);
      else fail(err || new StorageFault("notTaken"));
    };
    tx.oncomplete = function () {
      end(true);
    };
    tx.onabort = function () {
      end(false, tx.error);
    };
    tx.onerror = function (e) {
      e.preventDefault();
      end(false, tx.error || (e.target && e.target.error));
    };
    try {
      work(
        tx.objectStore(kObjects),
        function (value) {
          result = value;
        },
        tx,
      );
    } catch (e) {
      try {
        tx.abort();
      } catch (e2) {}
      end(false, e);
    }
  });
}

function get(store, key, then) {
  const r = store.get(key);
  r.onsuccess = function () {
    then(r.result);
  };
}

// The answer file that IDBFS kept, or null.
async function oldAnswerFile() {
  const t = timeout(kStepMs, "oldTooLong");
  try {
    return await Promise.race([
      t.promise,
      new Promise(function (resolve) {
        let created = false;
        const open = indexedDB.open(kOldDatabase);
        open.onupgradeneeded = function () {
          created = true; // there was none: made no further
          open.transaction.abort();
        };
        open.onerror = function (e) {
          e.preventDefault();
          resolve(null);
        };
        open.onsuccess = function () {
          const old = open.result;
          if (created || !old.objectStoreNames.contains("FILE_DATA")) {
            old.close();
            resolve(null);
            return;
          }
          const r = old.transaction("FILE_DATA", "readonly").objectStore("FILE_DATA").get(kOldAnswerFile);
          r.onsuccess = function () {
            old.close();
            const v = r.result;
            resolve(v && v.contents ? new Uint8Array(v.contents) : null);
          };
          r.onerror = function (e) {
            e.preventDefault();
            old.close();
            resolve(null);
          };
        };
      }),
    ]);
  } catch (e) {
    return null;
  } finally {
    t.stop();
  }
}

function openDatabase() {
  return new Promise(function (resolve, fail) {
    const r = indexedDB.open(kDatabase, 1);
    r.onupgradeneeded = function () {
      r.result.createObjectStore(kObjects);
    };
    r.onsuccess = function () {
      const opened = r.result;
      // A newer version of the page may need to change the database:
      // this one lets go rather than block it.
      opened.onversionchange = function () {
        opened.close();
        if (db === opened) {
          db = null;
          why = new StorageFault("newerPage");
        }
      };
      resolve(opened);
    };
    r.onerror = function (e) {
      e.preventDefault();
      fail(r.error || new StorageFault("cannotOpen"));
    };
    r.onblocked = function () {
      fail(new StorageFault("blocked"));
    };
  });
}

// The folder as kept: { files, generation }.
function readFolder(database) {
  return step(
    "readonly",
    function (s, done) {
      get(s, "files", function (files) {
        get(s, "generation", function (g) {
          done({ files: files || {}, generation: g });
        });
      });
    },
    database,
  );
}

// The browser takes tens of milliseconds to open the database, to read it
// and to look for the old one: all of this begins while the program is
// downloaded and compiled, and open() and the first load() take what it
// found. What another tab writes meanwhile the next refresh() finds, as it
// would after a load.
let early = null;
if (typeof indexedDB !== "undefined" && indexedDB) {
  const opened = openDatabase();
  const read = opened.then(readFolder);
  const old = read.then(function (r) {
    return r.generation === undefined ? oldAnswerFile() : null;
  });
  early = { opened, read, old };
  for (const p of [opened, read, old]) p.catch(function () {}); // open() finds out
}
let kept = null; // the folder that open() read, for the first load()

async function open() {
  const t = timeout(kStepMs, "openTooLong");
  try {
    if (typeof indexedDB === "undefined" || !indexedDB) throw new StorageFault("noIndexedDB");
    const started = early;
    early = null;
    db = await Promise.race([t.promise, started ? started.opened : openDatabase()]);
    why = null;
    kept = started ? await Promise.race([t.promise, started.read.catch(() => null)]) : null;
    const known = kept
      ? kept.generation
      : await step("readonly", function (s, done) {
          get(s, "generation", done);
        });
    if (known === undefined) {
      const old = kept ? await started.old.catch(() => null) : await oldAnswerFile();
      if (old) {
        kept = null;
        await step("readwrite", function (s) {
          get(s, "generation", function (g) {
            if (g === undefined) {
              s.put({ "vastot.dat": old }, "files");
              s.put(1, "generation");
            }
          });
        });
      }
    }
    return true;
  } catch (e) {
    if (db) db.close();
    db = null;
    kept = null;
    why = e;
    return false;
  } finally {
    t.stop();
  }
}

function folderFiles(FS, dir) {
  const out = {};
  for (const name of FS.readdir(dir)) {
    if (name === "." || name === "..") continue;
    const p = dir + "/" + name;
    if (FS.isFile(FS.stat(p).mode)) out[name] = FS.readFile(p);
  }
  return out;
}

// Makes the folder what the storage keeps.
async function load(FS, dir) {
  const got = kept || (await readFolder(db));
  kept = null;
  const have = folderFiles(FS, dir);
  for (const name in have) if (!(name in got.files)) FS.unlink(dir + "/" + name);
  for (const name in got.files) FS.writeFile(dir + "/" + name, new Uint8Array(got.files[name]));
  generation = got.generation || 0;
}

// Loads only when another tab has written since.
async function refresh(FS, dir) {
  const g = await step("readonly", function (s, done) {
    get(s, "generation", done);
  });
  if ((g || 0) !== generation) await load(FS, dir);
}

// Writes the whole folder in one transaction, unless another tab wrote
// since this one loaded (possible only where a lease ran out): that write
// is kept, and this one fails.
async function flush(FS, dir) {
  const files = folderFiles(FS, dir);
  const next = await step("readwrite", function (s, done, tx) {
    get(s, "generation", function (g) {
      if ((g || 0) !== generation) {
        tx.abort();
        return;
      }
      s.put(files, "files");
      s.put(generation + 1, "generation");
      done(generation + 1);
    });
  });
  generation = next;
}

async function takeLease() {
  const until = Date.now() + kLockWaitMs;
  for (;;) {
    const mine = await step("readwrite", function (s, done) {
      get(s, "lease", function (held) {
        const now = Date.now();
        if (held && held.owner !== tab && held.until > now) {
          done(false);
          return;
        }
        s.put({ owner: tab, until: now + kLeaseMs }, "lease");
        done(true);
      });
    });
    if (mine) {
      lease = tab;
      return;
    }
    if (Date.now() > until) throw new StorageFault("leaseHeld");
    await new Promise(function (r) {
      setTimeout(r, kLeaseRetryMs);
    });
  }
}

// Exclusive among the tabs: a Web Lock where the browser has them (a
// secure page), else a lease in the storage itself.
async function lock() {
  if (!db) throw why || new StorageFault("none");
  if (!navigator.locks) return takeLease();
  const stop = new AbortController();
  const timer = setTimeout(function () {
    stop.abort();
  }, kLockWaitMs);
  try {
    await new Promise(function (granted, refused) {
      navigator.locks
        .request(kLockName, { signal: stop.signal }, function () {
          return new Promise(function (r) {
            release = r;
            granted();
          });
        })
        .catch(refused);
    });
  } finally {
    clearTimeout(timer);
  }
}

function unlock() {
  if (release) {
    const r = release;
    release = null;
    r();
  }
  if (lease) {
    lease = null;
    step("readwrite", function (s) {
      get(s, "lease", function (held) {
        if (held && held.owner === tab) s.delete("lease");
      });
    }).catch(function () {}); // it runs out by itself
  }
}

// Why the storage cannot be used, in the words of `reasons`; "" when it can.
function whyUnavailable(reasons) {
  return why ? reasonText(why, reasons) : "";
}

export { open, load, refresh, flush, lock, unlock, whyUnavailable, reasonText };
