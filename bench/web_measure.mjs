// Measurements of the browser build: what a player downloads (raw, gzip and
// brotli), how long the page takes to its first picture beside a plain page
// that puts one picture of the same size on a canvas, and the processor use
// and wake-ups of the browser (all its processes and threads) while the game
// waits on each of its screens (10 s each, as a share of one core and as
// context switches a second), beside the same plain page doing nothing, in
// Chromium and Firefox ESR. Each ratio is the game's figure over the plain
// page's of the same run. The two views are measured again in a room of a
// private Apache httpd (the room tests' fixture), with the room's requests a
// minute from its log. Exit status 1 when the game uses 2 % or more on any
// screen.
//   node bench/web_measure.mjs --site build-web/site --replay build/visamestari-replay \
//        --modules build/web-tests/node_modules
// (the modules are the browser tests' puppeteer-core: ctest -L web installs them)
import fs from "node:fs";
import path from "node:path";

import * as h from "../tests/web/harness.mjs";
import { roomServer } from "../tests/web/room_pages.mjs";
import { printSizes } from "./web_sizes.mjs";

const opt = h.options();
const goal = 2;
const seconds = 10;

printSizes(opt.site);

// The processor time (clock ticks) and the context switches of every process
// below `root`, by pid: a browser's own, its renderers' and its helpers', in
// either browser. A thread that goes to sleep and wakes again is switched
// once, so the switches count its wake-ups.
function processTimes(root) {
  const stats = new Map();
  for (const pid of fs.readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      stats.set(Number(pid), { pid: Number(pid), ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]) });
    } catch {} // ended meanwhile
  }
  const below = new Map();
  const visit = (pid) => {
    below.set(pid, { ticks: stats.get(pid).ticks, threads: threadSwitches(pid) });
    for (const [child, s] of stats) if (s.ppid === pid && !below.has(child)) visit(child);
  };
  if (stats.has(root)) visit(root);
  return below;
}
// The context switches of each thread of a process, by thread id.
function threadSwitches(pid) {
  const threads = new Map();
  try {
    for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
      const status = fs.readFileSync(`/proc/${pid}/task/${tid}/status`, "utf8");
      let n = 0;
      for (const m of status.matchAll(/^(?:non)?voluntary_ctxt_switches:\s+(\d+)/gm)) n += Number(m[1]);
      threads.set(tid, n);
    }
  } catch {} // ended meanwhile
  return threads;
}
const kTicks = 100; // USER_HZ on Linux

// The yardstick: a page that puts one 640 x 480 picture on a canvas as the
// game's first, and then does nothing.
const plainDir = fs.mkdtempSync(path.join(process.env.TMPDIR || "/tmp", "vm-plain-"));
fs.writeFileSync(
  path.join(plainDir, "index.html"),
  `<!doctype html><html lang="fi"><meta charset="utf-8"><title>canvas</title>
<canvas id="c" width="640" height="480"></canvas>
<script>
const c = document.getElementById("c").getContext("2d");
const image = c.createImageData(640, 480);
for (let i = 3; i < image.data.length; i += 4) image.data[i] = 255;
c.putImageData(image, 0, 0);
window.visamestari = { firstFrameAt: performance.now() };
</script>
`,
);
// The same picture as a crisp page shows it: enlarged by a whole factor to
// fill the window as the game's is, without smoothing, from a canvas of its
// own size. The game's first frame pays this enlargement too.
fs.writeFileSync(
  path.join(plainDir, "enlarged.html"),
  `<!doctype html><html lang="fi"><meta charset="utf-8"><title>canvas</title>
<style>html,body{margin:0;height:100%;overflow:hidden;background:#000}canvas{display:block}</style>
<canvas id="s"></canvas>
<script>
const picture = document.createElement("canvas");
picture.width = 640;
picture.height = 480;
const c = picture.getContext("2d");
const image = c.createImageData(640, 480);
for (let i = 3; i < image.data.length; i += 4) image.data[i] = 255;
c.putImageData(image, 0, 0);
const dpr = window.devicePixelRatio || 1;
const f = Math.max(1, Math.floor(Math.min((innerWidth * dpr) / 640, (innerHeight * dpr) / 480)));
const s = document.getElementById("s");
s.width = 640 * f;
s.height = 480 * f;
s.style.width = s.width / dpr + "px";
s.style.height = s.height / dpr + "px";
const to = s.getContext("2d");
to.imageSmoothingEnabled = false;
to.drawImage(picture, 0, 0, 640, 480, 0, 0, s.width, s.height);
window.visamestari = { firstFrameAt: performance.now() };
</script>
`,
);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Where the time to the first picture goes, in the page: the page's own
// file, the program's fetch, the page's modules ready, the program
// compiled and ready, its main() asking for the storage, the storage open,
// the first picture on the screen (performance marks of bridge.js and
// page.js, the browser's resource timing).
function startSteps() {
  const at = (name) => performance.getEntriesByName(name)[0]?.startTime;
  const fetched = (file) =>
    performance.getEntriesByType("resource").find((r) => new RegExp(`/${file}\\.[0-9a-f]+\\.wasm$`).test(r.name))
      ?.responseEnd;
  return {
    page: performance.getEntriesByType("navigation")[0].responseEnd,
    "program fetched": fetched("visamestari"),
    modules: at("visamestari-modules"),
    "program ready": at("visamestari-program"),
    main: at("visamestari-main"),
    storage: at("visamestari-storage"),
    "first picture": at("visamestari-first-frame"),
  };
}

let over = false;
// Chromium and Firefox: the measurements ask puppeteer for the cache and the
// processes, which the WebKit of the tests does not have.
for (const which of h.kBrowsers.filter((b) => b !== "webkit")) {
  await h.withBrowser(opt, which, "measure", async ({ dir, browser, url }) => {
    // Three loads with no cache; in Chromium also three from the site that
    // the service worker keeps (as after a first visit, or offline).
    const plain = await h.serve(plainDir);
    const firstFrame = async (at, kept) => {
      const page = await browser.newPage();
      await page.setCacheEnabled(false);
      if (which === "chromium") await page.setBypassServiceWorker(!kept);
      await page.goto(at);
      await page.waitForFunction(() => window.visamestari && visamestari.firstFrameAt !== undefined, {
        timeout: 20000,
      });
      const t = await page.evaluate(() => visamestari.firstFrameAt);
      const game = !at.startsWith(plain.url);
      if (game) steps.push(await page.evaluate(startSteps));
      // The game's service worker keeps the site once it is ready; the
      // plain page has none.
      if (!kept && game)
        await page.evaluate(() => (navigator.serviceWorker ? navigator.serviceWorker.ready.then(() => true) : true));
      await page.close();
      return t;
    };
    let steps = [];
    for (const kept of which === "chromium" ? [false, true] : [false]) {
      // Five loads of each, in turn.
      const firsts = [];
      const plains = [];
      const enlarged = [];
      steps = [];
      for (let i = 0; i < 5; ++i) {
        firsts.push(await firstFrame(url + "?seed=1", kept));
        plains.push(await firstFrame(plain.url, false));
        enlarged.push(await firstFrame(plain.url + "enlarged.html", false));
      }
      console.log(
        `${which}: first frame ${firsts.map((t) => t.toFixed(0)).join(", ")} ms after the` +
          ` navigation began (median ${median(firsts).toFixed(0)} ms, ` +
          `${kept ? "from the service worker" : "no cache, local server"}); the plain canvas page ` +
          `${median(plains).toFixed(0)} ms, ratio ${(median(firsts) / median(plains)).toFixed(2)}; ` +
          `the plain page enlarged as the game's ${median(enlarged).toFixed(0)} ms, ratio ` +
          `${(median(firsts) / median(enlarged)).toFixed(2)}`,
      );
      console.log(
        `${which}: the start's steps (medians, ms after the navigation began): ` +
          Object.keys(steps[0])
            .map((k) => `${k} ${median(steps.map((s) => s[k] ?? NaN)).toFixed(0)}`)
            .join(", "),
      );
    }

    const root = (browser.browser ? browser.browser() : browser).process().pid;
    // A process that ends meanwhile (a closed page's) is not counted.
    const figures = [];
    const measure = async (what, span) => {
      const t0 = processTimes(root);
      await new Promise((done) => setTimeout(done, span * 1000));
      let used = 0;
      let switched = 0;
      for (const [pid, t] of processTimes(root)) {
        const was = t0.get(pid);
        if (!was) continue;
        used += t.ticks - was.ticks;
        for (const [tid, n] of t.threads) if (was.threads.has(tid)) switched += n - was.threads.get(tid);
      }
      const pct = (100 * used) / kTicks / span;
      const wakes = switched / span;
      console.log(
        `${which}: ${what.padEnd(22)} ${pct.toFixed(2)} % of one core, ${wakes.toFixed(0)} wake-ups/s ` +
          `over ${span} s (the whole browser)`,
      );
      figures.push({ what, pct, wakes });
      return { pct, wakes };
    };
    // The plain page alone, in a window of its own as the game is, before
    // the game and after it: the browser's own work left over from what
    // came before only adds, so the lower of the two figures is the floor.
    const plainAlone = async () => {
      const still = await browser.newPage({ type: "window" });
      await still.setViewport({ width: 1280, height: 1000 });
      await still.goto(plain.url);
      await new Promise((done) => setTimeout(done, 3000));
      const got = await measure("plain page (nothing)", seconds);
      await still.close();
      return got;
    };
    const floors = [await plainAlone()];
    // The browser's own work after a step (its storage written, a closed
    // page's processes) goes on for a few seconds: each wait is measured
    // after it.
    const settle = () => new Promise((done) => setTimeout(done, 3000));
    const r = h.replay(path.resolve(opt.replay), dir, h.kIntroScript);
    const { page } = await h.openGame(browser, url, "?seed=1", { fastIntro: false });
    // For comparison: the intro draws its stars and lines meanwhile.
    await measure("intro (drawing)", 3);
    await h.throughIntro(page, r);
    await settle();
    const waits = [(await measure("main menu", seconds)).pct];
    // Three stored surveys, uploaded, so that the views have something to
    // show.
    let file = "";
    for (let r = 1; r <= 3; ++r)
      for (let q = 1; q <= 100; ++q) file += (q === 1 ? `Pelaaja${r}` : `vastaus ${q}`) + "\r\n";
    const upload = path.join(dir, "vastot.dat");
    fs.writeFileSync(upload, file + "\r\n");
    await (await page.$("#upload-file")).uploadFile(upload);
    await page.waitForSelector("#offer:not([hidden])");
    await page.click("#offer-replace");
    await page.waitForFunction(() => /tallennettu/.test(document.getElementById("status").textContent));
    await h.press(page, "Enter");
    await settle();
    waits.push((await measure("question (editor)", seconds)).pct);
    await h.press(page, "Escape");
    await h.press(page, "Escape");
    await settle();
    await h.typeSurvey(page, h.shortAnswers("Mittari"));
    // The save's five seconds, then the analysis waits for its key.
    await new Promise((done) => setTimeout(done, 7000));
    waits.push((await measure("analysis", seconds)).pct);
    await h.press(page, "Enter");
    await settle();
    await h.press(page, "2");
    await h.press(page, "Enter");
    await settle();
    waits.push((await measure("answers by player", seconds)).pct);
    await h.press(page, "Escape");
    await h.press(page, "Escape");
    await settle();
    await h.press(page, "3");
    await h.press(page, "Enter");
    await settle();
    waits.push((await measure("answers by question", seconds)).pct);
    await page.close();
    // The same views in a room on the page's own server (Apache httpd from
    // the shipped configuration), where an open view looks at the room every
    // two seconds; the requests from the server's log.
    const serverDir = path.join(dir, "httpd");
    const origin = roomServer("start", serverDir, opt.site);
    try {
      const room = `${origin}/huoneet/mittari/`;
      await fetch(room, { method: "MKCOL" });
      await fetch(`${room}vastot.dat`, { method: "PUT", body: Buffer.from(file + "\r\n", "latin1") });
      const looks = () =>
        fs
          .readFileSync(path.join(serverDir, "logs", "access.log"), "latin1")
          .split("\n")
          .filter((line) => line.startsWith("GET /huoneet/mittari/vastot.dat ")).length;
      const inRoom = await browser.newPage({ type: "window" });
      await inRoom.setViewport({ width: 1280, height: 1000 });
      await inRoom.goto(`${origin}/?seed=1#huone=mittari`);
      await h.throughIntro(inRoom, r);
      for (const [item, what] of [
        ["2", "by player, in a room"],
        ["3", "by question, in a room"],
      ]) {
        await h.press(inRoom, item);
        await h.press(inRoom, "Enter");
        await settle();
        const before = looks();
        waits.push((await measure(what, seconds)).pct);
        console.log(`${which}: ${what}: ${(((looks() - before) * 60) / seconds).toFixed(0)} requests a minute`);
        await h.press(inRoom, "Escape");
        await settle();
      }
      await inRoom.close();
    } finally {
      roomServer("stop", serverDir);
    }
    if (waits.some((p) => p >= goal)) over = true;
    floors.push(await plainAlone());
    await plain.close();
    const floor = {
      pct: Math.min(...floors.map((f) => f.pct)),
      wakes: Math.min(...floors.map((f) => f.wakes)),
    };
    for (const f of figures.filter((f) => !f.what.startsWith("plain")))
      console.log(
        `${which}: ${f.what.padEnd(22)} ${(f.pct / floor.pct).toFixed(2)} x the plain page's processor time, ` +
          `${(f.wakes / floor.wakes).toFixed(2)} x its wake-ups`,
      );
  });
}
await h.closeBrowsers();
fs.rmSync(plainDir, { recursive: true, force: true });
if (over) {
  console.error(`a browser used ${goal} % or more while the game waited`);
  process.exit(1);
}
