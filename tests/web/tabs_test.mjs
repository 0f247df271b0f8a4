// Two tabs of the page share the browser's storage: a save in one never
// writes over a record that the other saved after this one had loaded, and
// waits while another tab holds the lock.
import assert from "node:assert/strict";
import test from "node:test";
import fs from "node:fs";
import path from "node:path";

import * as h from "./harness.mjs";

const opt = h.options();

test("two tabs that each save keep both records", () =>
  h.withBrowser(opt, "tabs", async ({ dir, browser, url }) => {
    const first = h.answers(["Eka"]), second = h.answers(["Toka"]);
    // What each tab shows: the first saves into the empty storage, the
    // second (started before the first saved) after it.
    const r = h.replay(opt.replay, dir,
      h.kIntroScript + h.surveyScript(first, "a") + "{shot analysisA}{Enter}");
    assert.equal(r.status, 3, r.stderr);
    const later = path.join(dir, "later");
    fs.mkdirSync(later);
    fs.copyFileSync(path.join(dir, "vastot.dat"), path.join(later, "vastot.dat"));
    const r2 = h.replay(opt.replay, later,
      h.kIntroScript + h.surveyScript(second, "b") + "{shot analysisB}{Enter}");
    assert.equal(r2.status, 3, r2.stderr);
    const both = fs.readFileSync(path.join(later, "vastot.dat"));

    // Both tabs have loaded the empty storage before either saves.
    const one = await h.openGame(browser, url);
    const two = await h.openGame(browser, url);
    await Promise.all([h.throughIntro(one.page, r), h.throughIntro(two.page, r)]);

    await one.page.bringToFront();
    await h.takeSurvey(one.page, r, first, "a");
    assert.equal(await h.waitForScreen(one.page, r.shot("analysisA")), 0, "first analysis");
    await two.page.bringToFront();
    await h.takeSurvey(two.page, r2, second, "b");
    assert.equal(await h.waitForScreen(two.page, r2.shot("analysisB")), 0, "second analysis");

    await one.page.reload();
    await h.throughIntro(one.page, r);
    assert.deepEqual(await h.pageFile(one.page, "vastot.dat"), both);
    assert.deepEqual([...one.errors, ...two.errors], []);
  }));

test("a save waits for another tab's lock and reads what was saved under it", () =>
  h.withBrowser(opt, "lock", async ({ dir, browser, url }) => {
    const first = h.answers(["Eka"]), second = h.answers(["Toka"]);
    const r = h.replay(opt.replay, dir, h.kIntroScript + h.surveyScript(first));
    assert.equal(r.status, 3, r.stderr);
    const one = fs.readFileSync(path.join(dir, "vastot.dat"));
    const later = path.join(dir, "later");
    fs.mkdirSync(later);
    fs.copyFileSync(path.join(dir, "vastot.dat"), path.join(later, "vastot.dat"));
    const r2 = h.replay(opt.replay, later,
      h.kIntroScript + h.surveyScript(second, "b") + "{shot analysisB}{Enter}");
    assert.equal(r2.status, 3, r2.stderr);
    const both = fs.readFileSync(path.join(later, "vastot.dat"));

    const player = await h.openGame(browser, url);
    await h.throughIntro(player.page, r2);
    // Another tab takes the lock, as its own save would, and holds it until
    // told; the player's save has to wait for it.
    const other = await h.openGame(browser, url);
    await other.page.waitForFunction(() => Module.firstFrameAt !== undefined);
    await other.page.evaluate(() => new Promise((held) => {
      navigator.locks.request("visamestari-vastot", () => new Promise((release) => {
        window.vmRelease = release;
        held();
      }));
    }));
    await player.page.bringToFront();
    await h.takeSurvey(player.page, r2, second, "b");
    // Under the lock the other tab saves a record of its own, then lets go.
    await other.page.evaluate(async (bytes) => {
      Module.FS.writeFile("/vastot/vastot.dat", Uint8Array.from(bytes));
      await new Promise((done, fail) => Module.FS.syncfs(false, (e) => (e ? fail(e) : done())));
      window.vmRelease();
    }, [...one]);
    assert.equal(await h.waitForScreen(player.page, r2.shot("analysisB")), 0, "analysis");
    assert.deepEqual(await h.pageFile(player.page, "vastot.dat"), both);
    assert.deepEqual([...player.errors, ...other.errors], []);
  }));
