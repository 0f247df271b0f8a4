// Measurements of the browser build: what a player downloads (raw, gzip and
// brotli), how long the page takes to its first picture, and the processor use of the
// page's renderer while the game waits at the main menu and at the answers
// by question, whose arrows blink (10 s each, as a share of one core). Exit
// status 1 when the renderer uses 2 % or more on either.
//   node bench/web_measure.mjs --site build-web/site --replay build/visamestari-replay \
//        --modules build/web-tests/node_modules
// (the modules are the browser tests' puppeteer-core: ctest -L web installs them)
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

import * as h from "../tests/web/harness.mjs";

const opt = h.options();
const goal = 2;
const seconds = 10;

// Every file of the site: the page loads all but the icons of other sizes.
const siteFiles = (dir, prefix = "") => fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
  e.isDirectory() ? siteFiles(path.join(dir, e.name), prefix + e.name + "/") : [prefix + e.name]);
const totals = { raw: 0, gzip: 0, brotli: 0 };
for (const f of siteFiles(opt.site).sort()) {
  const raw = fs.readFileSync(path.join(opt.site, f));
  const sizes = {
    raw: raw.length,
    gzip: zlib.gzipSync(raw, { level: 9 }).length,
    brotli: zlib.brotliCompressSync(raw, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length,
  };
  for (const k of Object.keys(totals)) totals[k] += sizes[k];
  console.log(`${f.padEnd(34)} ${String(sizes.raw).padStart(8)} bytes, ${String(sizes.gzip).padStart(7)} gzip, ` +
              `${String(sizes.brotli).padStart(7)} brotli`);
}
console.log(`${"all".padEnd(34)} ${String(totals.raw).padStart(8)} bytes, ${String(totals.gzip).padStart(7)} gzip, ` +
            `${String(totals.brotli).padStart(7)} brotli`);

let over = false;
await h.withBrowser(opt, "chromium", "measure", async ({ dir, browser, url }) => {
  // Three loads from the server with no cache, then three from the site
  // that the service worker keeps (as after a first visit, or offline).
  for (const kept of [false, true]) {
    const firsts = [];
    for (let i = 0; i < 3; ++i) {
      const page = await browser.newPage();
      await page.setCacheEnabled(false);
      await page.setBypassServiceWorker(!kept);
      await page.goto(url + "?seed=1");
      await page.waitForFunction(() => Module.firstFrameAt !== undefined, { timeout: 20000 });
      firsts.push(await page.evaluate(() => Module.firstFrameAt));
      if (!kept) await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
      await page.close();
    }
    firsts.sort((a, b) => a - b);
    console.log(`first frame        ${firsts.map((t) => t.toFixed(0)).join(", ")} ms after the` +
                ` navigation began (median ${firsts[1].toFixed(0)} ms, ` +
                `${kept ? "from the service worker" : "no cache, local server"})`);
  }

  const cdp = await browser.target().createCDPSession();
  // The processor time of each renderer by its id: one that ends meanwhile
  // (a closed page's) is not counted.
  const rendererTime = async () => {
    const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
    return new Map(processInfo.filter((p) => p.type === "renderer").map((p) => [p.id, p.cpuTime]));
  };
  const measure = async (what, span) => {
    const t0 = await rendererTime();
    await new Promise((done) => setTimeout(done, span * 1000));
    let used = 0;
    for (const [id, t] of await rendererTime()) used += t - (t0.get(id) ?? t);
    const pct = (100 * used) / span;
    console.log(`${what.padEnd(20)} ${pct.toFixed(2)} % of one core over ${span} s (renderer)`);
    return pct;
  };
  const r = h.replay(path.resolve(opt.replay), dir, h.kIntroScript);
  const { page } = await h.openGame(browser, url);
  // For comparison: the intro draws its stars and lines meanwhile.
  await measure("intro (drawing)", 3);
  await h.throughIntro(page, r);
  await new Promise((done) => setTimeout(done, 1000)); // let the menu settle
  const menu = await measure("main menu", seconds);
  // Three stored surveys, uploaded, so that the answers by question have
  // something to show: their arrows blink.
  let file = "";
  for (let r = 1; r <= 3; ++r)
    for (let q = 1; q <= 100; ++q) file += (q === 1 ? `Pelaaja${r}` : `vastaus ${q}`) + "\r\n";
  const upload = path.join(dir, "vastot.dat");
  fs.writeFileSync(upload, file + "\r\n");
  await (await page.$("#upload-file")).uploadFile(upload);
  await page.waitForSelector("#offer:not([hidden])");
  await page.click("#offer-replace");
  await page.waitForFunction(() => /tallennettu/.test(document.getElementById("status").textContent));
  await h.press(page, "3");
  await h.press(page, "Enter");
  await new Promise((done) => setTimeout(done, 1000));
  const blinking = await measure("answers by question", seconds);
  over = menu >= goal || blinking >= goal;
});
if (over) {
  console.error(`the page used ${goal} % or more`);
  process.exit(1);
}
