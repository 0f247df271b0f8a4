// Two tabs of the page share the browser's storage: a save in one never
// writes over a record that the other saved after this one had loaded.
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
