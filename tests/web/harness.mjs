// What the browser tests share: the page served by a small static server of
// their own, Debian's Chromium and Firefox ESR driven through puppeteer-core
// and WebKitGTK through WebDriver (webkit.mjs), the replay runner's shots of
// the same keys, and a pixel comparison of the canvas.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { after } from "node:test";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

import { launchWebKit } from "./webkit.mjs";

// Paths come from the test's command line: --site DIR --replay BIN --modules DIR
export function options() {
  const args = process.argv.slice(2);
  const get = (name) => {
    const i = args.indexOf(name);
    if (i < 0 || i + 1 >= args.length) throw new Error(`missing ${name}`);
    return args[i + 1];
  };
  return { site: get("--site"), replay: get("--replay"), modules: get("--modules") };
}

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".css": "text/css",
  ".wasm": "application/wasm",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

// The servers of serve() by port, each with its way to put a script first
// into the next page that it serves for a navigation (see preloadFor).
const kServers = new Map();

// `page` (an HTML file's bytes) with `script` as its first script, and the
// answer's headers with a policy that lets this one script run (its hash
// added to the script sources, or to a copy of the default sources).
function withFirstScript(page, headers, script) {
  const html = page.toString("utf8");
  const head = html.search(/<head[^>]*>/i);
  const at = head < 0 ? 0 : head + html.slice(head).indexOf(">") + 1;
  const out = { ...headers };
  const policy = Object.keys(out).find((k) => k.toLowerCase() === "content-security-policy");
  if (policy) {
    const hash = `'sha256-${createHash("sha256").update(script).digest("base64")}'`;
    const rules = out[policy]
      .split(";")
      .map((r) => r.trim())
      .filter(Boolean);
    const i = rules.findIndex((r) => r.startsWith("script-src "));
    const fallback = rules.find((r) => r.startsWith("default-src "));
    if (i >= 0) rules[i] += ` ${hash}`;
    else rules.push(`script-src ${fallback ? fallback.slice("default-src ".length) : "*"} ${hash}`);
    out[policy] = rules.join("; ");
  }
  return [Buffer.from(html.slice(0, at) + `<script>${script}</script>` + html.slice(at), "utf8"), out];
}

// Puts `script` first into the next page that the tests' server of `url`
// serves for a navigation (null: none); false when `url` is not on such a
// server. WebDriver classic, with which WebKit is driven, has no script
// that runs before the page's own: this is how it gets one.
export function preloadFor(url, script) {
  const u = new URL(url);
  const arm = ["127.0.0.1", "localhost", kPlainHost].includes(u.hostname) && kServers.get(Number(u.port));
  if (!arm) return false;
  arm(script);
  return true;
}

// Serves `root` on a free port of 127.0.0.1 (or on `port`, to come back
// after a stop), each answer with `headers` as well; `answer(req, res)`, when
// given, may take a request before the files do (true: it took it). Resolves
// to { url, port, close }.
export function serve(root, { headers = {}, port = 0, answer = null } = {}) {
  let first = null;
  const server = createServer((req, res) => {
    if (answer && answer(req, res)) return;
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = path.join(root, name.endsWith("/") ? name + "index.html" : name);
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      let own = headers;
      if (first !== null && file.endsWith(".html") && req.headers["sec-fetch-mode"] === "navigate") {
        [data, own] = withFirstScript(data, headers, first);
        first = null;
      }
      res.writeHead(200, {
        "Content-Type": kTypes[path.extname(file)] || "application/octet-stream",
        "Cache-Control": "no-store",
        ...own,
      });
      res.end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => {
      const { port } = server.address();
      kServers.set(port, (script) => (first = script));
      resolve({
        url: `http://127.0.0.1:${port}/`,
        port,
        close: () =>
          new Promise((done) => {
            kServers.delete(port);
            server.closeAllConnections();
            server.close(done);
          }),
      });
    });
  });
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    const r = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" });
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  throw new Error("no chromium on PATH (set CHROMIUM to its full path)");
}

// The browsers the suites run in: Debian's Chromium (CDP) and Firefox ESR
// (WebDriver BiDi), both through puppeteer-core, and WebKitGTK's MiniBrowser
// (WebDriver classic, through selenium-webdriver: webkit.mjs).
// VISAMESTARI_WEB_BROWSERS picks fewer ("chromium,webkit", say).
export const kEngines = ["chromium", "firefox", "webkit"];
export const kBrowsers = (process.env.VISAMESTARI_WEB_BROWSERS || kEngines.join(",")).split(",").filter(Boolean);

// A host name that the browsers take for 127.0.0.1: a page served under it
// is an ordinary http page of another machine (no secure context, so no
// Web Locks and no storage manager).
export const kPlainHost = "visamestari.test";

// A headless browser ("chromium", "firefox" or "webkit") with a fresh
// profile of its own, which goes with it; `chromiumArgs` are added to
// Chromium's command line, `firefoxPrefs` to Firefox's preferences.
export async function launch(modules, which = "chromium", { chromiumArgs = [], firefoxPrefs = {} } = {}) {
  if (!kEngines.includes(which)) throw new Error(`launch: no browser "${which}"`);
  const require = createRequire(path.join(path.resolve(modules), "x.js"));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `visamestari-${which}-`));
  if (which === "webkit") {
    const removeProfile = () => fs.rmSync(profile, { recursive: true, force: true });
    try {
      const { browser, close } = await launchWebKit({ require, profile, preload: preloadFor, plainHost: kPlainHost });
      return { browser, close: () => close().finally(removeProfile) };
    } catch (e) {
      removeProfile();
      throw e;
    }
  }
  const puppeteer = require("puppeteer-core");
  let browser;
  if (which === "firefox") {
    browser = await puppeteer.launch({
      browser: "firefox",
      executablePath: process.env.FIREFOX || "/usr/bin/firefox-esr",
      headless: true,
      userDataDir: profile,
      extraPrefsFirefox: {
        "network.dns.localDomains": kPlainHost,
        // Timers of a page in the background run at full speed.
        "dom.min_background_timeout_value": 4,
        "dom.timeout.enable_budget_timer_throttling": false,
        "browser.download.dir": profile,
        "browser.download.folderList": 2,
        ...firefoxPrefs,
      },
    });
  } else {
    const args = [
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      // A page in the background keeps its timers at full speed: the tests
      // wait for pictures, and several run at once.
      "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding",
      "--disable-backgrounding-occluded-windows",
      `--host-resolver-rules=MAP ${kPlainHost} 127.0.0.1`,
    ];
    args.push(...chromiumArgs);
    // Chromium refuses to start as root with its sandbox on.
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    browser = await puppeteer.launch({
      executablePath: findChromium(),
      headless: true,
      userDataDir: profile,
      args,
    });
  }
  browser.vmName = which;
  const close = async () => {
    // Firefox still writes into its profile after it has answered the
    // close (seen: ENOTEMPTY on the removal), so the profile goes once the
    // browser's process has ended.
    const proc = browser.process();
    const ended =
      proc && proc.exitCode === null && proc.signalCode === null
        ? new Promise((resolve) => proc.once("exit", resolve))
        : Promise.resolve();
    await browser.close();
    await ended;
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// A scratch folder that the test removes at its end.
export function tempDir(tag) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `visamestari-web-${tag}-`));
}

// The palette indices of a replay shot: an 8-bit RGB PNG, unfiltered by
// hand here so that the tests need no image package.
const kPalette = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa, 0x555555, 0x5555ff, 0x55ff55,
  0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

export function readShot(file) {
  const { width, height, rgb } = readPng(fs.readFileSync(file), file);
  const indices = Buffer.alloc(width * height);
  for (let i = 0; i < width * height; ++i) {
    const c = (rgb[i * 3] << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
    const k = kPalette.indexOf(c);
    if (k < 0) throw new Error(`${file}: a colour outside the palette`);
    indices[i] = k;
  }
  return indices;
}

export { kPalette };

// An unfiltered PNG of 8-bit RGB or RGBA: its size and its RGB bytes.
export function readPng(png, file = "png") {
  let width = 0,
    height = 0,
    pos = 8,
    bpp = 3;
  const idat = [];
  while (pos < png.length) {
    const len = png.readUInt32BE(pos);
    const type = png.toString("latin1", pos + 4, pos + 8);
    const data = png.subarray(pos + 8, pos + 8 + len);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || (data[9] !== 2 && data[9] !== 6) || data[12] !== 0)
        throw new Error(`${file}: not 8-bit RGB or RGBA`);
      bpp = data[9] === 6 ? 4 : 3;
    }
    if (type === "IDAT") idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * bpp;
  const px = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? px[y * stride + i - bpp] : 0;
      const b = y > 0 ? px[(y - 1) * stride + i] : 0;
      const c = i >= bpp && y > 0 ? px[(y - 1) * stride + i - bpp] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c,
          pa = Math.abs(p - a),
          pb = Math.abs(p - b),
          pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      px[y * stride + i] = v & 255;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) px.copy(rgb, i * 3, i * bpp, i * bpp + 3);
  return { width, height, rgb };
}

// Runs the replay runner on `script` in `dir` with seed 1; its shots by name.
export function replay(bin, dir, script, extra = []) {
  const shots = path.join(dir, "shots");
  const r = spawnSync(bin, ["--seed", "1", "--shots", shots, ...extra, "-"], {
    cwd: dir,
    input: script,
    encoding: "utf8",
  });
  return {
    status: r.status,
    stderr: r.stderr,
    shot: (name) => readShot(path.join(shots, `${name}.png`)),
  };
}

// The blinking arrows of the chooser by player (text row 9) and of the view
// by question (text row 7), as pixel boxes [left, top, right, bottom].
export const kChooserArrows = [
  [40, 133, 45, 137],
  [195, 133, 200, 137],
];
export const kQuestionArrows = [
  [1, 101, 6, 105],
  [615, 101, 620, 105],
];

// Waits until the canvas shows `expected` (palette indices), pixel for
// pixel; inside a `blinking` box colours 3 and 11 stand for each other. The
// mismatching pixels of the last look: 0 when it came. Each picture goes to
// the page once, under its digest. The canvas is compared again only after
// the program has drawn on it (its frames are counted through the page's
// frame callback): a poll between frames costs nothing, so pages that wait
// side by side leave the cores to the games.
export async function waitForScreen(page, expected, blinking = [], timeoutMs = 20000) {
  const key = createHash("sha1").update(expected).digest("hex");
  const known = await page.evaluate((k) => !!(window.vmShots && window.vmShots[k]), key);
  if (!known) {
    await page.evaluate(
      (k, b64) => {
        window.vmShots = window.vmShots || {};
        window.vmShots[k] = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      },
      key,
      expected.toString("base64"),
    );
  }
  const handle = await page.waitForFunction(
    (k, palette, boxes, deadline) => {
      // The page counts the program's pictures.
      if (!window.vmLooks) window.vmLooks = { looked: null };
      const frames = window.vmLooks;
      // The node's clock, also on a page whose clocks ran fast for a while.
      const late = (window.vmRealDateNow || Date.now)() > deadline;
      const look = k + " " + (window.visamestari ? visamestari.frames : 0);
      if (frames.looked === look && !late) return null;
      frames.looked = look;
      const want = window.vmShots[k];
      const canvas = document.getElementById("canvas");
      const got = canvas.getContext("2d").getImageData(0, 0, 640, 480).data;
      let bad = 0;
      for (let i = 0; i < want.length; ++i) {
        const c = (got[4 * i] << 16) | (got[4 * i + 1] << 8) | got[4 * i + 2];
        if (c === palette[want[i]]) continue;
        const x = i % 640,
          y = (i - x) / 640;
        const w = want[i];
        const swapped = w === 3 ? 11 : w === 11 ? 3 : -1;
        const inBox = boxes.some((b) => x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3]);
        if (swapped >= 0 && inBox && c === palette[swapped]) continue;
        ++bad;
      }
      return bad === 0 || late ? { bad } : null;
    },
    { polling: 20, timeout: 0 },
    key,
    kPalette,
    blinking,
    Date.now() + timeoutMs,
  );
  const { bad } = await handle.jsonValue();
  return bad;
}

// A trusted key press through the browser's own input path. `key` is a
// KeyboardEvent.key: a named key or one character.
const kNamed = {
  Enter: { code: "Enter", keyCode: 13, text: "\r" },
  Escape: { code: "Escape", keyCode: 27 },
  Backspace: { code: "Backspace", keyCode: 8 },
  Tab: { code: "Tab", keyCode: 9 },
  F11: { code: "F11", keyCode: 122 },
  F12: { code: "F12", keyCode: 123 },
  ArrowUp: { code: "ArrowUp", keyCode: 38 },
  ArrowDown: { code: "ArrowDown", keyCode: 40 },
  ArrowLeft: { code: "ArrowLeft", keyCode: 37 },
  ArrowRight: { code: "ArrowRight", keyCode: 39 },
  Dead: { code: "Equal", keyCode: 187 },
};

export async function press(page, key, code) {
  if (page.browser().vmName === "webkit") {
    await page.vmKeys([key]);
    return;
  }
  if (page.browser().vmName === "firefox") {
    // WebDriver BiDi types any one character as its own key.
    await page.keyboard.press(key);
    return;
  }
  const cdp = page._vmCdp || (page._vmCdp = await page.createCDPSession());
  const named = kNamed[key];
  const down = named
    ? {
        type: named.text ? "keyDown" : "rawKeyDown",
        key,
        code: code || named.code,
        windowsVirtualKeyCode: named.keyCode,
        text: named.text,
      }
    : { type: "keyDown", key, code: code || "", text: key, unmodifiedText: key };
  await cdp.send("Input.dispatchKeyEvent", down);
  await cdp.send("Input.dispatchKeyEvent", {
    type: "keyUp",
    key,
    code: down.code,
    windowsVirtualKeyCode: down.windowsVirtualKeyCode,
  });
}

// Types each character of `text` as its own key.
export async function type(page, text) {
  // WebDriver classic takes them all in one action, each a key of its own.
  if (page.browser().vmName === "webkit") return page.vmKeys([...text]);
  for (const ch of text) await press(page, ch);
}

// Opens the page (with a fixed seed) in a new tab.
// The intro's pauses (nine seconds of them, which no key shortens) pass
// kIntroRate times faster on a page opened by openGame: from the first
// picture, once the stored answers are loaded and no step of the storage
// is under way, the page's clocks run fast and its timers end early, until
// throughIntro reaches the menu. The program still waits for every pause,
// on its own clock. Runs in the page before any script of its own.
const kIntroRate = 10;
function warpIntro(rate) {
  const realNow = performance.now.bind(performance);
  const realDateNow = Date.now.bind(Date);
  const realSetTimeout = window.setTimeout.bind(window);
  let state = "before"; // then "warping", then "after"
  let since = 0,
    gained = 0;
  const look = () => {
    if (state === "before" && window.visamestari && visamestari.firstFrameAt !== undefined) {
      state = "warping";
      since = realNow();
    }
    return state === "warping";
  };
  const extra = () => gained + (look() ? (realNow() - since) * (rate - 1) : 0);
  performance.now = () => realNow() + extra();
  Date.now = () => realDateNow() + extra();
  window.setTimeout = (f, ms, ...rest) => realSetTimeout(f, look() ? (ms || 0) / rate : ms, ...rest);
  window.vmRealDateNow = realDateNow;
  window.vmEndWarp = () => {
    if (look()) gained += (realNow() - since) * (rate - 1);
    state = "after";
  };
}

// Makes the intro of the page that `page` opens next run fast (see
// warpIntro); throughIntro, or endFastIntro where a test walks the intro
// itself, ends it at the menu.
export const fastIntro = (page) => page.evaluateOnNewDocument(warpIntro, kIntroRate);
export const endFastIntro = (page) => page.evaluate(() => window.vmEndWarp && window.vmEndWarp());

// `fastIntro: false` keeps the page's clocks true from the start: a page
// whose intro ran fast has its Date.now ahead of other tabs' for good, and
// the lease of a page without Web Locks is compared across tabs by it.
export async function openGame(browser, url, query = "?seed=1", { fastIntro = true } = {}) {
  // A window of its own: a tab behind others has its timers slowed.
  const page = await browser.newPage({ type: "window" });
  if (fastIntro) await page.evaluateOnNewDocument(warpIntro, kIntroRate);
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
  });
  await page.setViewport({ width: 1280, height: 1000 });
  await page.goto(url + query);
  return { page, errors };
}

// The replay script of the intro, ending at the main menu: its shots are
// "title", "welcome" and "menu".
export const kIntroScript = "{shot title}{Enter}{shot welcome}{Enter}{shot menu}";

// Goes through the intro on the page as the replay runner did.
export async function throughIntro(page, r) {
  for (const [shot, key] of [
    ["title", "Enter"],
    ["welcome", "Enter"],
    ["menu", null],
  ]) {
    assert.equal(await waitForScreen(page, r.shot(shot)), 0, `screen ${shot}`);
    if (key) await press(page, key);
  }
  await endFastIntro(page);
}

// The replay script of a whole survey from the menu (item 1 highlighted),
// with a shot `${tag}${n}` of every question n.
export function surveyScript(answers, tag = "q") {
  let s = "{Enter}";
  answers.forEach((a, i) => (s += `{shot ${tag}${i + 1}}${a}{Enter}`));
  return s;
}

// Types a character as a Finnish keyboard gives it. The browser composes dead
// keys itself: the acute comes as a "Dead" key, the accented letter as the
// next key.
const kDeadAcute = { é: "KeyE", á: "KeyA", É: "KeyE" };

export async function typeFinnish(page, text) {
  // WebDriver types any one character as its own key (Firefox over BiDi,
  // WebKit over classic).
  if (page.browser().vmName === "webkit") return page.vmKeys([...text]);
  for (const ch of text) {
    if (kDeadAcute[ch] && page.browser().vmName === "chromium") {
      await press(page, "Dead", "Equal");
      await press(page, ch, kDeadAcute[ch]);
    } else {
      await press(page, ch);
    }
  }
}

// Answers every question on the page, each once its screen equals the
// replay's shot.
export async function takeSurvey(page, r, answers, tag = "q") {
  await press(page, "Enter");
  for (let i = 0; i < answers.length; ++i) {
    assert.equal(await waitForScreen(page, r.shot(`${tag}${i + 1}`)), 0, `question ${i + 1}`);
    await typeFinnish(page, answers[i]);
    await press(page, "Enter");
  }
}

// The rows of a replay shot's text (in `dir`, where the replay ran), without
// the blanks at either end and without the answer editor's mark (a light red
// "_" that ends its row: no text to read); null for a row that shows more
// than characters (a line, the stars, an arrow).
export const shotRows = (dir, name) => {
  const lines = fs.readFileSync(path.join(dir, "shots", `${name}.txt`), "utf8").split("\n");
  return lines.slice(0, 30).map((row, i) => {
    if (row.includes("\uFFFD")) return null;
    const end = row.replace(/ +$/, "").length - 1;
    if (end >= 0 && row[end] === "_" && lines[31 + i][end] === "c") row = row.slice(0, end);
    return row.replace(/^ +| +$/g, "");
  });
};

// The rows of the screen reader's text of the page. One call: $$eval first
// makes a handle of every row, which in Firefox costs a round trip each.
export const pageRows = (page) =>
  page.evaluate(() => Array.from(document.querySelectorAll("#screen-text > div"), (r) => r.textContent));

// Asserts that the screen reader's text has every row of the replay's shot
// `name` that shows only characters.
export async function sameText(page, dir, name) {
  const want = shotRows(dir, name),
    got = await pageRows(page);
  want.forEach((row, i) => {
    if (row !== null) assert.equal(got[i], row, `screen ${name}: text row ${i + 1}`);
  });
  return got;
}

// The bytes of a file of the game's folder as the page holds it.
export async function pageFile(page, name) {
  const bytes = await page.evaluate((n) => {
    try {
      return Array.from(visamestari.readFile(n));
    } catch (e) {
      return null;
    }
  }, name);
  return bytes && Buffer.from(bytes);
}

// One browser of each kind for the whole suite (a start costs seconds),
// closed when its last case has run; each case gets a fresh context of it.
// A script that is not a suite (a measurement) calls closeBrowsers itself.
const started = new Map();
export async function closeBrowsers() {
  for (const running of started.values()) await (await running).close();
  started.clear();
}
after(closeBrowsers);

// Runs `body` with a scratch folder, the page's server and a context of its
// own (its own storage, as a fresh profile) in the browser `which`
// ("chromium", "firefox" or "webkit"), and stops them all afterwards. The
// browser has no default: a case written for several must say which it is
// in. (WebKit's context is its windows only; the server of the case, on a
// port of its own, gives the page an origin and so a storage of its own.)
// `serving` goes to the server (see serve).
export async function withBrowser(opt, which, tag, body, serving = {}) {
  if (!kEngines.includes(which)) throw new Error(`withBrowser: no browser "${which}"`);
  if (!started.has(which)) started.set(which, launch(opt.modules, which));
  const { browser } = await started.get(which);
  const dir = tempDir(tag);
  const server = await serve(opt.site, serving);
  const context = await browser.createBrowserContext();
  try {
    await body({ dir, browser: context, url: server.url, plainUrl: server.url.replace("127.0.0.1", kPlainHost) });
  } finally {
    await context.close();
    await server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Types a whole survey from the menu without looking at the screens; the
// last Enter only when `last`. These surveys are about what the page
// stores, not about the browser's typing (the survey and phone suites type
// for real): every key goes to the page at once, as a key event of its
// window, and the game queues them.
export async function typeSurvey(page, answers, last = true) {
  const keys = ["Enter"];
  answers.forEach((a, i) => {
    keys.push(...a);
    if (i + 1 < answers.length || last) keys.push("Enter");
  });
  await page.evaluate((keys) => {
    for (const key of keys) {
      const code = key === "Enter" ? "Enter" : "";
      for (const type of ["keydown", "keyup"])
        window.dispatchEvent(new KeyboardEvent(type, { key, code, bubbles: true, cancelable: true }));
    }
  }, keys);
}

// Waits until the page's status line says something other than `before`.
export async function statusAfter(page, before, timeout = 15000) {
  await page.waitForFunction(
    (b) => document.getElementById("status").textContent !== b,
    { timeout, polling: 50 },
    before,
  );
  return page.$eval("#status", (e) => e.textContent);
}

// The answer file as the page's download gives it (null when none is
// stored): the link's blob is caught in the page, in every browser alike.
export async function downloadFile(page, button = "#download") {
  const bytes = await page.evaluate(
    (button) =>
      new Promise((resolve, fail) => {
        const click = HTMLAnchorElement.prototype.click;
        const status = document.getElementById("status");
        // Cleared first, so that a refusal is seen even when it repeats the
        // line of the download before.
        status.textContent = "";
        let seen = null;
        const guard = setTimeout(() => {
          clearInterval(seen);
          HTMLAnchorElement.prototype.click = click;
          fail(new Error("the download neither came nor was refused within 20 s"));
        }, 20000);
        HTMLAnchorElement.prototype.click = function () {
          HTMLAnchorElement.prototype.click = click;
          clearInterval(seen);
          clearTimeout(guard);
          fetch(this.href)
            .then((r) => r.arrayBuffer())
            .then((b) => resolve(Array.from(new Uint8Array(b))));
        };
        document.querySelector(button).click();
        seen = setInterval(() => {
          if (status.textContent !== "") {
            clearInterval(seen);
            clearTimeout(guard);
            HTMLAnchorElement.prototype.click = click;
            resolve(null);
          }
        }, 20);
      }),
    button,
  );
  return bytes && Buffer.from(bytes);
}

// 100 answers: the given ones first, then "vastaus N".
export const answers = (first, n = 100) =>
  Array.from({ length: n }, (_, i) => (i < first.length ? first[i] : `vastaus ${i + 1}`));

// An answer file of a record for each of `names` (code page 850 bytes given
// as latin1 characters), its other answers "vastaus N", and the file's end.
export const answerFileOf = (names) =>
  Buffer.from(
    names
      .map((name) =>
        answers([name])
          .map((a) => a + "\r\n")
          .join(""),
      )
      .join("") + "\r\n",
    "latin1",
  );

// 100 answers of one character each after the name: quick to type.
export const shortAnswers = (name) => [name, ...Array.from({ length: 99 }, (_, i) => "abcdefghij"[i % 10])];

// The characters of the code page 850 bytes 0x80..0xFF.
const kCp850High = [
  0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7, 0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec,
  0x00c4, 0x00c5, 0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9, 0x00ff, 0x00d6, 0x00dc, 0x00f8,
  0x00a3, 0x00d8, 0x00d7, 0x0192, 0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba, 0x00bf, 0x00ae,
  0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00c1, 0x00c2, 0x00c0,
  0x00a9, 0x2563, 0x2551, 0x2557, 0x255d, 0x00a2, 0x00a5, 0x2510, 0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c,
  0x00e3, 0x00c3, 0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x00a4, 0x00f0, 0x00d0, 0x00ca, 0x00cb,
  0x00c8, 0x0131, 0x00cd, 0x00ce, 0x00cf, 0x2518, 0x250c, 0x2588, 0x2584, 0x00a6, 0x00cc, 0x2580, 0x00d3, 0x00df,
  0x00d4, 0x00d2, 0x00f5, 0x00d5, 0x00b5, 0x00fe, 0x00de, 0x00da, 0x00db, 0x00d9, 0x00fd, 0x00dd, 0x00af, 0x00b4,
  0x00ad, 0x00b1, 0x2017, 0x00be, 0x00b6, 0x00a7, 0x00f7, 0x00b8, 0x00b0, 0x00a8, 0x00b7, 0x00b9, 0x00b3, 0x00b2,
  0x25a0, 0x00a0,
];

// Code page 850 bytes as a string.
export function fromCp850(bytes) {
  let s = "";
  for (const b of bytes) s += String.fromCodePoint(b < 0x80 ? b : kCp850High[b - 0x80]);
  return s;
}
