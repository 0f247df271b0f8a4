// A flush to the browser's storage that fails is told as any failed save,
// and neither the page nor the storage keeps the record.
import assert from "node:assert/strict";
import test from "node:test";
import fs from "node:fs";
import path from "node:path";

import * as h from "./harness.mjs";

const opt = h.options();

test("a flush that fails is a failed save, and nothing stays", () =>
  h.withBrowser(opt, "flush", async ({ dir, browser, url }) => {
    const a = h.answers([]);
    // The replay's save fails because its answer file is a folder; the
    // screens are those of any failed save.
    fs.mkdirSync(path.join(dir, "vastot.dat"));
    const r = h.replay(opt.replay, dir,
      h.kIntroScript + h.surveyScript(a) + "{shot failed}{Enter}{shot analysis}");
    assert.equal(r.status, 3, r.stderr);

    const { page } = await h.openGame(browser, url);
    await h.throughIntro(page, r);
    // The storage refuses every write from now on (a full disk, say).
    await page.evaluate(() => {
      const sync = Module.FS.syncfs;
      Module.FS.syncfs = (populate, done) =>
        populate ? sync(populate, done) : done(new Error("no room"));
    });
    await h.takeSurvey(page, r, a);
    assert.equal(await h.waitForScreen(page, r.shot("failed")), 0, "Tallentaminen ei onnistunut!");
    await h.press(page, "Enter");
    assert.equal(await h.waitForScreen(page, r.shot("analysis")), 0, "the analysis follows");
    assert.equal(await h.pageFile(page, "vastot.dat"), null, "the page keeps no record");
    await page.reload();
    await h.throughIntro(page, r);
    assert.equal(await h.pageFile(page, "vastot.dat"), null, "the storage keeps no record");
  }));
