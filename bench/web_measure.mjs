// Measurements of the browser build: what a player downloads (raw, gzip and
// brotli), how long the page takes to its first picture, and the processor use of the
// browser (all its processes) while the game waits on each of its screens
// (10 s each, as a share of one core), in Chromium and Firefox ESR. Exit
// status 1 when it uses 2 % or more on any.
//   node bench/web_measure.mjs --site build-web/site --replay build/visamestari-replay \
//        --modules build/web-tests/node_modules
// (the modules are the browser tests' puppeteer-core: ctest -L web installs them)
import fs from "node:fs";
import path from "node:path";

import * as h from "../tests/web/harness.mjs";
import { printSizes } from "./web_sizes.mjs";

const opt = h.options();
const goal = 2;
const seconds = 10;

printSizes(opt.site);

// The processor time (clock ticks) of every process below `root`, by pid: a
// browser's own, its renderers' and its helpers', in either browser.
function processTimes(root) {
  const stats = new Map();
  for (const pid of fs.readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      stats.set(Number(pid), { ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]) });
    } catch {} // ended meanwhile
  }
  const below = new Map();
  const visit = (pid) => {
    below.set(pid, stats.get(pid).ticks);
    for (const [child, s] of stats) if (s.ppid === pid && !below.has(child)) visit(child);
  };
  if (stats.has(root)) visit(root);
  return below;
}
const kTicks = 100; // USER_HZ on Linux

let over = false;
// Chromium and Firefox: the measurements ask puppeteer for the cache and the
// processes, which the WebKit of the tests does not have.
for (const which of h.kBrowsers.filter((b) => b !== "webkit")) {
  await h.withBrowser(opt, which, "measure", async ({ dir, browser, url }) => {
    // Three loads with no cache; in Chromium also three from the site that
    // the service worker keeps (as after a first visit, or offline).
    for (const kept of which === "chromium" ? [false, true] : [false]) {
      const firsts = [];
      for (let i = 0; i < 3; ++i) {
        const page = await browser.newPage();
        await page.setCacheEnabled(false);
        if (which === "chromium") await page.setBypassServiceWorker(!kept);
        await page.goto(url + "?seed=1");
        await page.waitForFunction(() => window.visamestari && visamestari.firstFrameAt !== undefined, {
          timeout: 20000,
        });
        firsts.push(await page.evaluate(() => visamestari.firstFrameAt));
        if (!kept)
          await page.evaluate(() => (navigator.serviceWorker ? navigator.serviceWorker.ready.then(() => true) : true));
        await page.close();
      }
      firsts.sort((a, b) => a - b);
      console.log(
        `${which}: first frame ${firsts.map((t) => t.toFixed(0)).join(", ")} ms after the` +
          ` navigation began (median ${firsts[1].toFixed(0)} ms, ` +
          `${kept ? "from the service worker" : "no cache, local server"})`,
      );
    }

    const root = (browser.browser ? browser.browser() : browser).process().pid;
    // A process that ends meanwhile (a closed page's) is not counted.
    const measure = async (what, span) => {
      const t0 = processTimes(root);
      await new Promise((done) => setTimeout(done, span * 1000));
      let used = 0;
      for (const [pid, t] of processTimes(root)) used += t - (t0.get(pid) ?? t);
      const pct = (100 * used) / kTicks / span;
      console.log(`${which}: ${what.padEnd(22)} ${pct.toFixed(1)} % of one core over ${span} s (the whole browser)`);
      return pct;
    };
    const settle = () => new Promise((done) => setTimeout(done, 1000));
    const r = h.replay(path.resolve(opt.replay), dir, h.kIntroScript);
    const { page } = await h.openGame(browser, url, "?seed=1", { fastIntro: false });
    // For comparison: the intro draws its stars and lines meanwhile.
    await measure("intro (drawing)", 3);
    await h.throughIntro(page, r);
    await settle();
    const waits = [await measure("main menu", seconds)];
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
    waits.push(await measure("question (editor)", seconds));
    await h.press(page, "Escape");
    await h.press(page, "Escape");
    await settle();
    await h.typeSurvey(page, h.shortAnswers("Mittari"));
    // The save's five seconds, then the analysis waits for its key.
    await new Promise((done) => setTimeout(done, 7000));
    waits.push(await measure("analysis", seconds));
    await h.press(page, "Enter");
    await settle();
    await h.press(page, "2");
    await h.press(page, "Enter");
    await settle();
    waits.push(await measure("answers by player", seconds));
    await h.press(page, "Escape");
    await h.press(page, "Escape");
    await settle();
    await h.press(page, "3");
    await h.press(page, "Enter");
    await settle();
    waits.push(await measure("answers by question", seconds));
    if (waits.some((p) => p >= goal)) over = true;
  });
}
await h.closeBrowsers();
if (over) {
  console.error(`a browser used ${goal} % or more while the game waited`);
  process.exit(1);
}
