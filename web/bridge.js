// The one bridge between the page and the game's program, both ways: every
// call is listed here, as platform/web/web_bridge.h lists them on the
// program's side. The program calls `Module.page.NAME(...)` with numbers and
// pointers into its memory; here those become texts, bytes and answers, and
// the page's modules do the work. The page calls the program through the
// object that startProgram hands to `page.ready`, whose calls return their
// results.
import * as store from "./store.js";
import { fetchCode, roomFetch } from "./room_fetch.js";
import { printView } from "./print_view.js";

// Starts the program of `createGame` (the build's ES module) for the page,
// whose handlers `page` receives:
//   ready(program)           the program's calls can be made from here on
//   show(image, top, bottom) rows top to bottom of the picture changed
//   textRow(row, text)       a row of the screen's text changed
//   readerNote(text)         what the program says of the screen beyond its
//                            text changed ("" for nothing)
//   readerNews(lines)        what a screen reader is to say, once, of the
//                            screen's change
//   line(text, typing)       the line being typed, once the page's keys are
//                            taken; typing false when no line is
//   ended()                  the program has ended
//   storageUnavailable(why)  the browser keeps no answers
//   roomWaiting(count, full, why)  surveys wait on this device for the room
//                            (full: the room takes no more)
//   roomLost(seen, now, line)  the room has lost answers this page saw
//   failure(line)            what failed and why (a save, a print)
//   survey(underWay)         whether a survey is under way
//   controlHasFocus()        whether a control of the page has the keys
//   toggleFullscreen()
//   abort()                  the program stopped on a fault
// and the page's words for the faults of its print view and its storage,
// `page.printReasons` and `page.storageReasons` (texts.js). `env` holds the
// program's environment variables. The steps of the start are marked for
// the browser's performance timeline (the benchmark reads them):
// visamestari-program once the program is compiled and ready,
// visamestari-main once it runs and asks for the storage, and
// visamestari-storage once that is open.
export function startProgram(createGame, page, env) {
  // The program's module: emscripten makes the object handed to it the
  // module itself, so its memory and exports appear on it.
  let game = null;
  let limits = null;
  let wake = null; // ends the program's wait for its turn
  let giveWay = null; // gives up the room's request that a key ends
  const requests = []; // queued for the program's next turn
  let serving = null; // the request it took last
  let answer = null; // the room's last answer, until it is read

  const text = (at) => game.UTF8ToString(at);
  // Memory of the program's own, for `size` bytes.
  const allocate = (size) => {
    const at = game._malloc(Math.max(1, size));
    if (!at) throw new Error("the program has no memory left");
    return at;
  };
  const withBytes = (bytes, use) => {
    const at = allocate(bytes.length);
    try {
      game.HEAPU8.set(bytes, at);
      return use(at);
    } finally {
      game._free(at);
    }
  };
  const withText = (value, use) => {
    const size = game.lengthBytesUTF8(value) + 1;
    const at = allocate(size);
    try {
      game.stringToUTF8(value, at, size);
      return use(at);
    } finally {
      game._free(at);
    }
  };
  const json = (at) => JSON.parse(text(at));

  // The page's calls of the program.
  const program = {
    // The picture's size, the text grid, the largest enlargement, the
    // largest upload, a name's and an answer's bytes.
    limits: () => limits || (limits = json(game._vm_web_limits())),
    // A key of the page's own controls: a KeyboardEvent.key. The program
    // answers with page.line, also when it cannot type the key.
    key: (name) => withText(name, (at) => game._vm_web_key(at)),
    // A tap on the picture at (x, y) of its pixels: how many keys it typed
    // on the screen shown (0: none, the tap means nothing there).
    tap: (x, y) => game._vm_web_tap(x, y),
    // Where the picture goes in `width` x `height` device pixels: { x, y,
    // width, height, prescale, linear }.
    plan: (width, height) => json(game._vm_web_plan(width, height)),
    // The check of an uploaded file: { fault, records, line }.
    checkUpload: (bytes) => withBytes(bytes, (at) => json(game._vm_web_check_upload(at, bytes.length))),
    // The answer file `bytes` as the command line's CSV; null when they are
    // no answer file.
    csvOf(bytes) {
      return withBytes(bytes, (at) => {
        const sizeAt = allocate(4);
        try {
          const csv = game._vm_web_csv_of(at, bytes.length, sizeAt);
          if (!csv) return null;
          const out = game.HEAPU8.slice(csv, csv + game.HEAPU32[sizeAt >> 2]);
          game._free(csv);
          return out;
        } finally {
          game._free(sizeAt);
        }
      });
    },
    // A request that the program serves at its next turn, under the lock of
    // every save: "download", "replace" or "add" (with `bytes`). Resolves to
    // { outcome, count, other, why, bytes }.
    request(kind, bytes) {
      return new Promise((done) => {
        requests.push({ kind, bytes, done });
        if (wake) wake();
      });
    },
  };

  // The program's calls of the page.
  const calls = {
    show(rgba, top, bottom) {
      const { width, height } = program.limits();
      const pixels = new Uint8ClampedArray(game.HEAPU8.buffer, rgba, width * height * 4);
      page.show(new ImageData(pixels, width, height), top, bottom);
    },
    textRow: (row, at) => page.textRow(row, text(at)),
    readerNote: (at) => page.readerNote(text(at)),
    readerNews: (at) => page.readerNews(text(at).split("\n").slice(0, -1)),
    line: (at, typing) => page.line(text(at), typing !== 0),
    wait(ms) {
      return new Promise((resolve) => {
        let timer = null;
        const done = () => {
          if (timer !== null) clearTimeout(timer);
          wake = null;
          resolve();
        };
        if (ms >= 0) timer = setTimeout(done, ms);
        wake = done;
      });
    },
    // A key came: the program's wait ends, or a request that gives way to
    // keys (a view's look at its room) is given up.
    wake() {
      if (wake) wake();
      else if (giveWay) giveWay();
    },
    ended: () => page.ended(),
    controlHasFocus: () => (page.controlHasFocus() ? 1 : 0),
    hidden: () => (document.visibilityState === "hidden" ? 1 : 0),
    toggleFullscreen: () => page.toggleFullscreen(),
    survey: (underWay) => page.survey(underWay !== 0),
    roomWaiting: (waiting, full, why) => page.roomWaiting(waiting, full !== 0, text(why)),
    roomLost: (seen, now, line) => page.roomLost(seen, now, text(line)),
    failure: (line) => page.failure(text(line)),

    takeRequest(data, size) {
      if (requests.length === 0) return 0;
      const r = requests.shift();
      serving = r;
      game.HEAPU32[data >> 2] = 0;
      game.HEAPU32[size >> 2] = 0;
      if (r.bytes && r.bytes.length > 0) {
        const at = game._malloc(r.bytes.length);
        if (!at) {
          serving = null;
          r.done({ outcome: "failed", count: 0, other: 0, why: "out of memory", bytes: null });
          return -1;
        }
        game.HEAPU8.set(r.bytes, at);
        game.HEAPU32[data >> 2] = at;
        game.HEAPU32[size >> 2] = r.bytes.length;
      }
      r.bytes = null;
      return { download: 1, replace: 2, add: 3 }[r.kind] || -1;
    },
    answerRequest(outcome, count, other, why, bytes, size) {
      const r = serving;
      serving = null;
      if (!r) return;
      r.done({
        outcome: text(outcome),
        count,
        other,
        why: text(why),
        bytes: bytes ? game.HEAPU8.slice(bytes, bytes + size) : null,
      });
    },

    async storeOpen(path) {
      performance.mark("visamestari-main");
      const dir = text(path);
      try {
        game.FS.mkdir(dir);
        game.FS.chdir(dir);
      } catch (e) {
        console.error(`visamestari: the answer folder cannot be set up: ${e}`);
        return 0;
      }
      const opened = await store.open();
      performance.mark("visamestari-storage");
      if (!opened) {
        page.storageUnavailable(store.whyUnavailable(page.storageReasons));
        return 0;
      }
      return 1;
    },
    async storeStep(path, what) {
      try {
        await [store.load, store.refresh, store.flush][what](game.FS, text(path));
        return 1;
      } catch (e) {
        console.warn(`visamestari: the browser's storage: ${store.reasonText(e, page.storageReasons)}`);
        return 0;
      }
    },
    async storeLock() {
      try {
        await store.lock();
        return 1;
      } catch (e) {
        console.warn(`visamestari: the lock of the answers: ${store.reasonText(e, page.storageReasons)}`);
        return 0;
      }
    },
    storeUnlock: () => store.unlock(),

    async roomFetch(method, url, headers, body, bodySize, hasBody, givesWay, timeMs, answerSize) {
      const sent = hasBody ? game.HEAPU8.slice(body, body + bodySize) : null;
      const keys = givesWay ? new AbortController() : null;
      if (keys) giveWay = () => keys.abort();
      try {
        answer = await roomFetch(text(method), text(url), text(headers), sent, keys?.signal, timeMs);
      } finally {
        giveWay = null;
      }
      game.HEAPF64[answerSize >> 3] = answer.body.length;
      return fetchCode(answer);
    },
    roomText(which, out, cap) {
      const value = which === 0 ? answer.headers : answer.error;
      const size = game.lengthBytesUTF8(value) + 1;
      if (size <= cap) game.stringToUTF8(value, out, cap);
      return size;
    },
    roomBody: (to, offset, n) => game.HEAPU8.set(answer.body.subarray(offset, offset + n), to),
    roomDone: () => (answer = null),

    print(at, why, cap) {
      const done = printView(text(at), page.printReasons);
      if (done === true) return 1;
      game.stringToUTF8(done, why, cap);
      return 0;
    },
  };

  // A page shown again looks at its room at once where a view is open: the
  // program's wait ends.
  document.addEventListener("visibilitychange", () => wake && wake());

  game = {
    page: calls,
    preRun: [
      (module) => {
        game = module;
        Object.assign(module.ENV, env);
      },
    ],
    // The program that early.js began to compile, if it did.
    instantiateWasm: globalThis.visamestariProgram
      ? (imports, receive) => {
          globalThis.visamestariProgram
            .then((compiled) => WebAssembly.instantiate(compiled, imports).then((made) => receive(made, compiled)))
            .catch((e) => {
              console.error(e);
              page.abort();
            });
          return {};
        }
      : undefined,
    onRuntimeInitialized: () => {
      performance.mark("visamestari-program");
      page.ready(program);
    },
    onAbort: () => page.abort(),
    printErr: (line) => console.error(line),
  };
  return createGame(game);
}
