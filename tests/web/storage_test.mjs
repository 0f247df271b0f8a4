// Every failure of the browser's storage (a refused or aborted write, one
// that never ends, no storage at all) ends the save within 10 s with the
// game's failure message; the lock is let go, so another tab goes on, and
// what was stored stays as it was.
import assert from "node:assert/strict";
import test from "node:test";
import fs from "node:fs";
import path from "node:path";

import * as h from "./harness.mjs";

const opt = h.options();

// The survey typed up to the last answer's Enter ("typed"), then the screens
// of a failed save.
const untilLastEnter = (a) =>
  "{Enter}" +
  a
    .slice(0, -1)
    .map((x) => x + "{Enter}")
    .join("") +
  a[a.length - 1] +
  "{shot typed}";

// Faults put into a page's IndexedDB before its save: every write is
// aborted (as the browser aborts one over its quota), or never ends.
const kFaults = {
  aborted: () => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      const r = put.apply(this, args);
      this.transaction.abort();
      return r;
    };
  },
  endless: () => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      // The transaction stays busy for ever, as a storage that hangs.
      const store = this;
      const again = () => {
        try {
          store.get("generation").onsuccess = again;
        } catch (e) {}
      };
      again();
      return put.apply(this, args);
    };
  },
};

for (const which of h.kBrowsers) {
  test(`${which}: a failing storage ends the save within 10 s and keeps what was stored`, () =>
    h.withBrowser(opt, which, `storage-${which}`, async ({ dir, browser, url }) => {
      const a = h.shortAnswers("Kolmas");
      // The replay's save fails because its answer file is a folder; the
      // screens are those of any failed save.
      fs.mkdirSync(path.join(dir, "vastot.dat"));
      const r = h.replay(
        opt.replay,
        dir,
        h.kIntroScript + untilLastEnter(a) + "{Enter}{shot failed}{Enter}{shot analysis}",
      );
      assert.equal(r.status, 3, r.stderr);
      // The runner says why on stderr, as the game does.
      assert.match(r.stderr, /^visamestari-replay: the answers were not saved: .*vastot\.dat/m);
      // Two records, stored before the faults.
      const stored = h.answerFileOf(["Eka", "Toka"]);
      const file = path.join(dir, "kaksi.dat");
      fs.writeFileSync(file, stored);

      const other = await h.openGame(browser, url);
      await h.throughIntro(other.page, r);
      await (await other.page.$("#upload-file")).uploadFile(file);
      await other.page.waitForSelector("#offer:not([hidden])");
      await other.page.click("#offer-replace");
      assert.match(await h.statusAfter(other.page, ""), /2 pelaajan vastaukset tallennettu/);

      for (const fault of Object.keys(kFaults)) {
        const { page } = await h.openGame(browser, url);
        await h.throughIntro(page, r);
        await page.evaluate(kFaults[fault]);
        await h.typeSurvey(page, a, false);
        assert.equal(await h.waitForScreen(page, r.shot("typed")), 0, `${fault}: the last answer`);
        const start = Date.now();
        await h.press(page, "Enter");
        assert.equal(
          await h.waitForScreen(page, r.shot("failed"), [], 12000),
          0,
          `${fault}: Tallentaminen ei onnistunut!`,
        );
        const took = Date.now() - start;
        assert.ok(took < 10000, `${fault}: the failure came after ${took} ms`);
        // The screen says only that the save failed; why stands beside it.
        assert.match(
          await page.$eval("#failure", (e) => (e.hidden ? "" : e.textContent)),
          /^vastauksia ei tallennettu: /,
          `${fault}: the reason beside the picture`,
        );
        await h.press(page, "Enter");
        assert.equal(await h.waitForScreen(page, r.shot("analysis")), 0, `${fault}: the analysis`);
        // An upload put in place fails too, and the program's reason reads
        // in Finnish like the rest of the page's line.
        await (await page.$("#upload-file")).uploadFile(file);
        await page.waitForSelector("#offer:not([hidden])");
        await page.click("#offer-replace");
        assert.equal(
          await h.statusAfter(page, ""),
          "Tallentaminen ei onnistunut: vastot.dat: tallennettua kopiota ei voitu kirjoittaa",
          `${fault}: the failed upload's line`,
        );
        // The lock was let go: the other tab's download goes through, and
        // finds the stored file as it was.
        assert.deepEqual(await h.downloadFile(other.page), stored, `${fault}: the other tab`);
        assert.equal(
          await h.pageFile(page, "vastot.dat").then((b) => b && b.equals(stored)),
          true,
          `${fault}: the failed tab shows what is stored`,
        );
        await page.close();
      }
    }));

  test(`${which}: without storage the page says so before a survey, and the save fails at once`, () =>
    h.withBrowser(opt, which, `nostorage-${which}`, async ({ dir, browser, url }) => {
      const a = h.shortAnswers("Ei");
      fs.mkdirSync(path.join(dir, "vastot.dat"));
      const r = h.replay(opt.replay, dir, h.kIntroScript + untilLastEnter(a) + "{Enter}{shot failed}");
      assert.equal(r.status, 3, r.stderr);
      // The English page gives the line and its reason in English, on an
      // origin of its own (localhost), which the other page's service worker
      // does not answer: WebKit takes the script before the page's own from
      // the server.
      const english = await browser.newPage();
      await english.evaluateOnNewDocument(() => {
        Object.defineProperty(window, "indexedDB", { value: undefined });
      });
      await english.goto(url.replace("127.0.0.1", "localhost") + "?seed=1&kieli=en");
      await english.waitForFunction(() => !document.getElementById("storage").hidden, { polling: 50, timeout: 60000 });
      assert.deepEqual(await english.$eval("#storage", (e) => ({ text: e.textContent, why: e.title })), {
        text: "This browser does not allow storing: the answers cannot be kept.",
        why: "this browser has no IndexedDB storage",
      });
      await english.close();
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(() => {
        Object.defineProperty(window, "indexedDB", { value: undefined });
      });
      await page.setViewport({ width: 1280, height: 1000 });
      await page.goto(url + "?seed=1");
      await h.throughIntro(page, r);
      const line = await page.$eval("#storage", (e) => (e.hidden ? "" : e.textContent));
      assert.match(line, /vastauksia ei voi säilyttää/);
      assert.equal(await page.$eval("#storage", (e) => e.title), "tässä selaimessa ei ole IndexedDB-tallennustilaa");
      // The red line stands alone: no word of answers kept in this browser.
      assert.equal(await page.$eval("#note", (e) => e.getClientRects().length), 0, "no line of answers kept");
      await h.typeSurvey(page, a, false);
      assert.equal(await h.waitForScreen(page, r.shot("typed")), 0, "the last answer");
      const start = Date.now();
      await h.press(page, "Enter");
      assert.equal(await h.waitForScreen(page, r.shot("failed"), [], 12000), 0, "failed");
      assert.ok(Date.now() - start < 10000);
    }));
}
