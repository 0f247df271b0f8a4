// A survey typed with Finnish characters is stored in the browser as the
// exact code page 850 bytes, survives a reload and shows in the answers by
// player and by question, every screen on the way as the replay runner draws
// it.
import assert from "node:assert/strict";
import test from "node:test";
import fs from "node:fs";
import path from "node:path";

import * as h from "./harness.mjs";

const opt = h.options();

const finnish = ["Åke", "kesä", "öljy", "café", "Äänekoski"];

// Chromium and WebKit: Firefox types the same keys through the storage,
// files and phone suites.
for (const which of ["chromium", "webkit"].filter((b) => h.kBrowsers.includes(b))) {
  test(`${which}: a Finnish survey is stored byte for byte and kept across a reload`, () =>
    h.withBrowser(opt, which, `finnish-${which}`, async ({ dir, browser, url }) => {
      const a = h.answers(finnish);
      const r = h.replay(
        opt.replay,
        dir,
        h.kIntroScript +
          h.surveyScript(a) +
          "{shot analysis}{Enter}{shot back}" +
          "2{Enter}{shot chooser}{Enter}{shot page1}{Esc}{shot chooser2}{Esc}{shot menu2}" +
          "3{Enter}{shot byquestion}{Right}{shot question2}",
      );
      assert.equal(r.status, 3, r.stderr);
      const stored = fs.readFileSync(path.join(dir, "vastot.dat"));
      assert.ok(stored.includes(Buffer.from([0x8f, 0x6b, 0x65, 0x0d, 0x0a])), "Åke in CP850");
      assert.ok(stored.includes(Buffer.from("caf\x82\r\n", "latin1")), "café in CP850");

      const { page, errors } = await h.openGame(browser, url);
      await h.throughIntro(page, r);
      await h.takeSurvey(page, r, a);
      assert.equal(await h.waitForScreen(page, r.shot("analysis")), 0, "analysis");
      // What a screen reader reads is what the screens show.
      await h.sameText(page, dir, "analysis");
      assert.deepEqual(await h.pageFile(page, "vastot.dat"), stored);
      await h.press(page, "Enter");
      assert.equal(await h.waitForScreen(page, r.shot("back")), 0, "menu after the analysis");

      // A reload starts a new game, which reads the answers back from the
      // browser's storage.
      await page.reload();
      await h.throughIntro(page, r);
      assert.deepEqual(await h.pageFile(page, "vastot.dat"), stored, "after the reload");
      await h.press(page, "2");
      await h.press(page, "Enter");
      assert.equal(await h.waitForScreen(page, r.shot("chooser"), h.kChooserArrows), 0, "chooser");
      await h.press(page, "Enter");
      assert.equal(await h.waitForScreen(page, r.shot("page1")), 0, "the player's answers");
      await h.sameText(page, dir, "page1");
      // And by question: the name and the answer of question 1, then of 2.
      await h.press(page, "Escape");
      assert.equal(await h.waitForScreen(page, r.shot("chooser2"), h.kChooserArrows), 0, "chooser");
      await h.press(page, "Escape");
      assert.equal(await h.waitForScreen(page, r.shot("menu2")), 0, "menu");
      await h.press(page, "3");
      await h.press(page, "Enter");
      assert.equal(await h.waitForScreen(page, r.shot("byquestion"), h.kQuestionArrows), 0, "answers by question");
      await h.press(page, "ArrowRight");
      assert.equal(await h.waitForScreen(page, r.shot("question2"), h.kQuestionArrows), 0, "the next question");
      await h.sameText(page, dir, "question2");
      assert.deepEqual(errors, []);
    }));
}
