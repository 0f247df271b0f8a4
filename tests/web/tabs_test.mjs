// Tabs of the page share the browser's storage: saves at the same moment in
// several tabs keep every record, with Web Locks and on a plain http page of
// another machine without them; a save waits while another tab holds the
// lock and reads what was stored under it.
import assert from "node:assert/strict";
import test from "node:test";
import fs from "node:fs";
import path from "node:path";

import * as h from "./harness.mjs";

const opt = h.options();

// The names of the records in an answer file, in order.
function names(bytes) {
  const lines = bytes.toString("latin1").split("\r\n");
  const out = [];
  for (let i = 0; i + 100 <= lines.length - 1; i += 100) out.push(lines[i]);
  return out;
}

for (const which of h.kBrowsers) {
  test(`${which}: four tabs saving at once keep every record, with and without Web Locks`, () =>
    h.withBrowser(opt, which, `tabs-${which}`, async ({ dir, browser, url, plainUrl }) => {
      const r = h.replay(opt.replay, dir, h.kIntroScript);
      assert.equal(r.status, 3, r.stderr);
      for (const [origin, base, locks] of [
        ["plain", plainUrl, false],
        ["local", url, true],
      ]) {
        const tabs = [];
        for (let i = 0; i < 4; ++i) tabs.push(await h.openGame(browser, base, undefined, { fastIntro: locks }));
        assert.equal(await tabs[0].page.evaluate(() => !!navigator.locks), locks, origin);
        await Promise.all(tabs.map((t) => h.throughIntro(t.page, r)));
        const players = tabs.map((_, i) => `${origin.slice(0, 3)}${i + 1}`);
        for (let i = 0; i < tabs.length; ++i) await h.typeSurvey(tabs[i].page, h.shortAnswers(players[i]), false);
        // The last Enter of every tab at once: four saves meet.
        await Promise.all(tabs.map((t) => h.press(t.page, "Enter")));
        let stored = [];
        const until = Date.now() + 30000;
        while (stored.length < players.length && Date.now() < until) {
          const bytes = await h.downloadFile(tabs[0].page);
          stored = bytes ? names(bytes) : [];
          if (stored.length < players.length) await new Promise((d) => setTimeout(d, 200));
        }
        assert.deepEqual([...stored].sort(), [...players].sort(), `${origin}: every record`);
        for (const t of tabs) {
          assert.deepEqual(t.errors, [], origin);
          await t.page.close();
        }
      }
    }));

  test(`${which}: a save waits for another tab's lock and reads what was saved under it`, () =>
    h.withBrowser(opt, which, `lock-${which}`, async ({ dir, browser, url }) => {
      const first = h.answers(["Eka"]),
        second = h.answers(["Toka"]);
      const r = h.replay(opt.replay, dir, h.kIntroScript + h.surveyScript(first));
      assert.equal(r.status, 3, r.stderr);
      const one = fs.readFileSync(path.join(dir, "vastot.dat"));
      const later = path.join(dir, "later");
      fs.mkdirSync(later);
      fs.copyFileSync(path.join(dir, "vastot.dat"), path.join(later, "vastot.dat"));
      const r2 = h.replay(opt.replay, later, h.kIntroScript + h.surveyScript(second, "b") + "{shot analysisB}{Enter}");
      assert.equal(r2.status, 3, r2.stderr);
      const both = fs.readFileSync(path.join(later, "vastot.dat"));

      const player = await h.openGame(browser, url);
      await h.throughIntro(player.page, r2);
      // Another tab takes the lock, as its own save would, and holds it until
      // told; the player's save has to wait for it.
      const other = await h.openGame(browser, url);
      await other.page.waitForFunction(() => window.visamestari && visamestari.firstFrameAt !== undefined);
      await other.page.evaluate(
        () =>
          new Promise((held) => {
            navigator.locks.request(
              "visamestari-vastot",
              () =>
                new Promise((release) => {
                  window.vmRelease = release;
                  held();
                }),
            );
          }),
      );
      await player.page.bringToFront();
      await h.typeSurvey(player.page, second);
      // Under the lock the other tab stores a record of its own, as its save
      // would, then lets go.
      await other.page.evaluate(
        async (bytes) => {
          const db = await new Promise((ok, fail) => {
            const r = indexedDB.open("visamestari");
            r.onsuccess = () => ok(r.result);
            r.onerror = () => fail(r.error);
          });
          await new Promise((ok, fail) => {
            const tx = db.transaction("folder", "readwrite");
            const s = tx.objectStore("folder");
            const g = s.get("generation");
            g.onsuccess = () => {
              s.put({ "vastot.dat": Uint8Array.from(bytes) }, "files");
              s.put((g.result || 0) + 1, "generation");
            };
            tx.oncomplete = ok;
            tx.onabort = () => fail(tx.error);
          });
          db.close();
          window.vmRelease();
        },
        [...one],
      );
      assert.equal(await h.waitForScreen(player.page, r2.shot("analysisB")), 0, "analysis");
      assert.deepEqual(await h.pageFile(player.page, "vastot.dat"), both);
      assert.deepEqual([...player.errors, ...other.errors], []);
    }));
}
