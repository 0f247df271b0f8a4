// The site as it is deployed: under a strict Content-Security-Policy it draws
// its first picture with nothing refused; its icons are the desktop build's,
// and Chromium would install it as an app; Tab reaches the page's buttons
// while the game's keys still go to the game; after a first visit it starts
// with the server stopped; a new version is taken whole, and a deploy half
// done not at all. A browser without WebAssembly or JavaScript gets a line
// instead of a black page.
import assert from "node:assert/strict";
import test from "node:test";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import * as h from "./harness.mjs";

const opt = h.options();
const here = path.dirname(fileURLToPath(import.meta.url));
const { makeSite } = await import(path.join(here, "../../web/make_site.mjs"));
const kCsp = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
const kHeaders = { "Content-Security-Policy": kCsp };

// The site's version and files, as its service worker lists them.
function siteOf(dir) {
  const first = fs.readFileSync(path.join(dir, "service-worker.js"), "utf8").split("\n")[0];
  return JSON.parse(first.replace(/^const kSite = /, "").replace(/;$/, ""));
}

// A second version of the site: three of its files marked, made by the
// build's own tool from the build's plain files. `half` is that version
// deployed half: its index.html and service worker over the first
// version's files.
function versions(dir) {
  const plain = path.join(path.dirname(opt.site), "site-files");
  const input = path.join(dir, "plain");
  fs.cpSync(plain, input, { recursive: true });
  fs.appendFileSync(path.join(input, "page.js"), '\nwindow.vmMark = "2";\n');
  fs.appendFileSync(path.join(input, "page.css"), '\n:root { --vm-mark: "2"; }\n');
  const index = path.join(input, "index.html");
  fs.writeFileSync(
    index,
    fs.readFileSync(index, "utf8").replace("</head>", '<meta name="vm-mark" content="2">\n</head>'),
  );
  const next = path.join(dir, "v2");
  const site = makeSite(input, next, path.join(here, "../../web/service-worker.js"));
  const half = path.join(dir, "half");
  fs.cpSync(opt.site, half, { recursive: true });
  for (const f of ["index.html", "service-worker.js"]) fs.copyFileSync(path.join(next, f), path.join(half, f));
  return { next, site, half };
}

// Which version each marked file of the page came from ("1" unmarked), and
// every file of the site that the page loaded (but the service worker's
// script, which WebKit counts among them: it has one name in every version).
const look = (page) =>
  page.evaluate(() => ({
    marks: [
      window.vmMark || "1",
      getComputedStyle(document.documentElement).getPropertyValue("--vm-mark").trim().replace(/"/g, "") || "1",
      document.querySelector('meta[name="vm-mark"]')?.content || "1",
    ],
    loaded: performance
      .getEntriesByType("resource")
      .map((e) => new URL(e.name))
      .filter((u) => u.origin === location.origin)
      .map((u) => u.pathname.slice(1))
      .filter((f) => f !== "service-worker.js"),
    firstFrame: visamestari.firstFrameAt,
    violations: window.vmViolations,
    status: document.getElementById("status").textContent,
  }));

const caches = (page) => page.evaluate(() => caches.keys());

// Reloads the page and waits for its first picture.
async function reload(page) {
  await page.reload();
  await page.waitForFunction(() => window.visamestari && visamestari.firstFrameAt !== undefined, { timeout: 20000 });
}

// Waits until no new version of the service worker is being installed or
// waiting, after asking the browser to look for one. An install fetches the
// whole site, which on a loaded machine of two cores has taken over 20 s.
async function updated(page) {
  await page.evaluate(() =>
    navigator.serviceWorker
      .getRegistration()
      .then((r) => r.update())
      .catch(() => {}),
  );
  await page.waitForFunction(() => navigator.serviceWorker.getRegistration().then((r) => !r.installing && !r.waiting), {
    polling: 50,
    timeout: 60000,
  });
}

// The size of a PNG, from its header.
const pngSize = (bytes) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];

for (const which of h.kBrowsers) {
  test(`${which}: the deployed site under a strict policy, offline and through an update`, async (t) => {
    const dir = h.tempDir(`offline-${which}`);
    const r = h.replay(opt.replay, dir, h.kIntroScript + "{Down}{shot two}{Down}{shot three}");
    assert.equal(r.status, 3, r.stderr);
    const first = siteOf(opt.site);
    const { next, site: second, half } = versions(dir);
    let server = await h.serve(opt.site, { headers: kHeaders });
    const { browser, close } = await h.launch(opt.modules, which);
    try {
      const page = await browser.newPage();
      const errors = [];
      page.on("pageerror", (e) => errors.push(String(e)));
      page.on("console", (m) => {
        if (m.type() === "error") errors.push(m.text());
      });
      await page.evaluateOnNewDocument(() => {
        window.vmViolations = [];
        document.addEventListener("securitypolicyviolation", (e) =>
          window.vmViolations.push(`${e.violatedDirective} ${e.blockedURI}`),
        );
        window.vmKeys = [];
        window.addEventListener("keydown", (e) =>
          window.vmKeys.push([e.key, document.activeElement.id, e.defaultPrevented]),
        );
      });
      await page.setViewport({ width: 1280, height: 1000 });
      await page.goto(server.url + "?seed=1");
      assert.equal(await h.waitForScreen(page, r.shot("title")), 0, "first picture under the policy");
      const seen = await look(page);
      assert.deepEqual(seen.violations, [], "nothing refused by the policy");
      assert.ok(
        seen.loaded.every((f) => f in first.files),
        `files of one version: ${seen.loaded}`,
      );

      // The icons: real files, no data: URL, the desktop build's pixels.
      const icons = await page.evaluate(async () => {
        const urls = [...document.querySelectorAll("[src], [href]")].map((e) => e.src || e.href);
        const manifest = document.querySelector('link[rel="manifest"]').href;
        const listed = (await (await fetch(manifest)).json()).icons;
        const favicon = document.querySelector('link[rel="icon"]').href;
        const get = async (u) => Array.from(new Uint8Array(await (await fetch(u)).arrayBuffer()));
        return {
          dataUrls: urls.filter((u) => u.startsWith("data:")),
          favicon: await get(favicon),
          listed: await Promise.all(
            listed.map(async (i) => ({ sizes: i.sizes, bytes: await get(new URL(i.src, manifest)) })),
          ),
        };
      });
      assert.deepEqual(icons.dataUrls, []);
      assert.deepEqual(pngSize(Buffer.from(icons.favicon)), [32, 32]);
      assert.ok(icons.listed.some((i) => i.sizes === "512x512") && icons.listed.length >= 4);
      // The sizes that the desktop build installs as well are its pixels.
      const desktop = path.join(path.dirname(opt.replay), "data", "icons");
      let same = 0;
      for (const { sizes, bytes } of icons.listed) {
        const [w, hgt] = pngSize(Buffer.from(bytes));
        assert.equal(`${w}x${hgt}`, sizes);
        const own = path.join(desktop, `${w}.png`);
        if (!fs.existsSync(own)) continue;
        assert.deepEqual(h.readPng(Buffer.from(bytes)).rgb, h.readPng(fs.readFileSync(own)).rgb, `icon ${sizes}`);
        ++same;
      }
      assert.ok(same >= 3, `${same} icons compared with the desktop build's in ${desktop}`);

      // Keys: the game's go to the game; Tab moves the focus to a button of
      // the page, whose Enter then presses it and does not reach the game
      // (it would open the survey, and the highlight could not move on).
      await h.press(page, "Enter");
      assert.equal(await h.waitForScreen(page, r.shot("welcome")), 0, "welcome");
      await h.press(page, "Enter");
      assert.equal(await h.waitForScreen(page, r.shot("menu")), 0, "menu");
      await h.press(page, "ArrowDown");
      assert.equal(await h.waitForScreen(page, r.shot("two")), 0, "item 2");
      await h.press(page, "F12");
      let tabs = 0;
      while (tabs < 6 && (await page.evaluate(() => document.activeElement.id)) !== "download") {
        await h.press(page, "Tab");
        ++tabs;
      }
      assert.equal(await page.evaluate(() => document.activeElement.id), "download", `after ${tabs} Tabs`);
      await h.press(page, "Enter");
      assert.match(await h.statusAfter(page, ""), /ei ole vielä tallennettu/);
      await page.focus("#screen");
      await h.press(page, "ArrowDown");
      assert.equal(await h.waitForScreen(page, r.shot("three")), 0, "item 3: the Enter was the button's");
      // Only the game's keys, and only while it has the focus, were taken
      // from the browser.
      const keys = await page.evaluate(() => window.vmKeys);
      assert.ok(keys.length >= 7, JSON.stringify(keys));
      for (const [key, focus, prevented] of keys) {
        const game = ["", "screen", "typing"].includes(focus) && ["Enter", "ArrowDown"].includes(key);
        assert.equal(prevented, game, `${key} on "${focus}": ${JSON.stringify(keys)}`);
      }

      // Offline: the first visit kept the site; with the server stopped the
      // game starts from it, still under the policy.
      await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
      assert.deepEqual(await caches(page), [`visamestari-${first.version}`]);
      // A page that the kept site answers hears of a new version from its
      // start, also of one that takes over before the first picture: here a
      // takeover told to it as its document is read. (Not in WebKit, where no
      // script comes before a page that the service worker answers.)
      if (which !== "webkit") {
        const early = await browser.newPage();
        await early.evaluateOnNewDocument(() => {
          document.addEventListener("DOMContentLoaded", () =>
            navigator.serviceWorker.dispatchEvent(new Event("controllerchange")),
          );
        });
        await early.goto(server.url + "?seed=1");
        await early.waitForFunction(() => /uusi versio/.test(document.getElementById("status").textContent), {
          polling: 50,
          timeout: 20000,
        });
        await early.close();
      }
      await server.close();
      await reload(page);
      const offline = await look(page);
      t.diagnostic(`first picture offline after ${offline.firstFrame.toFixed(0)} ms`);
      assert.deepEqual(offline.marks, ["1", "1", "1"]);
      assert.deepEqual(offline.violations, []);
      if (which === "chromium") {
        // Chromium says whether it could install the page as an app.
        const cdp = await page.createCDPSession();
        assert.deepEqual((await cdp.send("Page.getAppManifest")).errors, [], "the manifest");
        assert.deepEqual((await cdp.send("Page.getInstallabilityErrors")).installabilityErrors, [], "installable");
        await cdp.detach();
      }

      // Half a deploy: the new index.html and service worker, the old
      // files. The new version cannot be had whole, so it is not taken.
      server = await h.serve(half, { headers: kHeaders, port: server.port });
      await reload(page);
      await updated(page);
      assert.deepEqual(await caches(page), [`visamestari-${first.version}`], "the old version kept");
      await reload(page);
      const kept = await look(page);
      assert.deepEqual(kept.marks, ["1", "1", "1"], "the old version whole");
      assert.ok(
        kept.loaded.every((f) => f in first.files),
        `files of one version: ${kept.loaded}`,
      );

      // The whole deploy: the page that is open runs on as it is, told of
      // the new version, which the next load is, whole.
      await server.close();
      server = await h.serve(next, { headers: kHeaders, port: server.port });
      await reload(page);
      await updated(page);
      await page.waitForFunction(
        (v) => caches.keys().then((k) => k.length === 1 && k[0] === v),
        { polling: 50, timeout: 20000 },
        `visamestari-${second.version}`,
      );
      // The page hears of the new version when it takes over, which may be
      // a moment after the old caches went.
      await page.waitForFunction(() => /uusi versio/.test(document.getElementById("status").textContent), {
        polling: 50,
        timeout: 20000,
      });
      const told = await look(page);
      assert.deepEqual(told.marks, ["1", "1", "1"], "the open page as it was");
      await reload(page);
      const now = await look(page);
      assert.deepEqual(now.marks, ["2", "2", "2"], "the new version whole");
      assert.ok(
        now.loaded.every((f) => f in second.files),
        `files of one version: ${now.loaded}`,
      );
      assert.deepEqual(now.violations, []);
      assert.deepEqual(errors, []);

      // Without WebAssembly, or without JavaScript: a line, not a black page.
      // On an origin that no service worker answers, so that in WebKit too
      // the tests' server runs the script that takes WebAssembly away
      // before the page's own.
      const fresh = await h.serve(opt.site, { headers: kHeaders });
      try {
        const bare = await browser.newPage();
        await bare.evaluateOnNewDocument(() => {
          delete window.WebAssembly;
        });
        await bare.goto(fresh.url);
        await bare.waitForSelector("#cannot:not([hidden])", { visible: true, timeout: 10000 });
        assert.equal(await bare.$eval("#screen", (c) => c.hidden), true);
        await bare.close();
      } finally {
        await fresh.close();
      }
      // A host whose policy forbids WebAssembly gets the same line.
      const strict = await h.serve(opt.site, { headers: { "Content-Security-Policy": "default-src 'self'" } });
      try {
        const blocked = await browser.newPage();
        await blocked.goto(strict.url);
        await blocked.waitForSelector("#cannot:not([hidden])", { visible: true, timeout: 10000 });
        await blocked.close();
      } finally {
        await strict.close();
      }
      const still = await browser.newPage();
      let scripting = true;
      try {
        await still.setJavaScriptEnabled(false);
        scripting = false;
      } catch (e) {
        t.diagnostic(
          `${which}: scripting cannot be turned off here (${e.message.split("\n")[0]}); ` +
            "the noscript line is not seen",
        );
      }
      if (!scripting) {
        await still.goto(server.url);
        assert.match(
          await still.$eval("noscript p", (p) => (p.offsetHeight > 0 ? p.textContent : "")),
          /tarvitsee JavaScriptin/,
        );
      }
      await still.close();
    } finally {
      await close();
      await server.close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
}
