// The page in English: a link's ?kieli=en plays the game as the replay runner
// draws it with --language en, the page's own texts in English; the button
// switches to Finnish, the browser keeps the choice, and the answers stored
// are the same bytes in both.
import assert from "node:assert/strict";
import test from "node:test";
import fs from "node:fs";
import path from "node:path";

import * as h from "./harness.mjs";

const opt = h.options();

test("?kieli=en plays in English, the button switches and the choice is kept", () =>
  h.withBrowser(opt, "chromium", "language", async ({ dir, browser, url }) => {
    const answers = h.answers(["Mary", "a seagull"]);
    const survey = h.kIntroScript + h.surveyScript(answers) + "{shot analysis}";
    const enDir = path.join(dir, "en");
    const fiDir = path.join(dir, "fi");
    fs.mkdirSync(enDir);
    fs.mkdirSync(fiDir);
    // A print that fails (a blocked pop-up on the page), then the menu.
    const en = h.replay(opt.replay, enDir, survey + "T{shot failed}{Enter}{shot back}", [
      "--language",
      "en",
      "--printer-fails",
    ]);
    assert.equal(en.status, 3, en.stderr);
    const stored = fs.readFileSync(path.join(enDir, "vastot.dat"));
    // A Finnish reader of the English player's answers: the question in
    // Finnish, the answer as typed.
    fs.writeFileSync(path.join(fiDir, "vastot.dat"), stored);
    const fi = h.replay(opt.replay, fiDir, h.kIntroScript + "3{Enter}{shot byquestion}");
    assert.equal(fi.status, 3, fi.stderr);

    const { page, errors } = await h.openGame(browser, url, "?seed=1&kieli=en");
    const text = (selector) => page.$eval(selector, (e) => e.textContent);
    assert.equal(await text("#language"), "Suomeksi");
    assert.equal(await text("#download"), "Download vastot.dat");
    assert.equal(await page.evaluate(() => document.documentElement.lang), "en");
    await h.throughIntro(page, en);
    // The page's own lines speak English too.
    await page.click("#download");
    await page.waitForFunction(() => document.getElementById("status").textContent !== "");
    assert.equal(await text("#status"), "No answers have been stored yet.");
    await h.takeSurvey(page, en, answers);
    assert.equal(await h.waitForScreen(page, en.shot("analysis")), 0, "analysis");
    assert.deepEqual(await h.pageFile(page, "vastot.dat"), stored, "the same bytes as the runner's");
    // The table's headings in English, the answers as typed.
    const csv = (await h.downloadFile(page, "#download-csv")).toString("utf8");
    assert.ok(csv.startsWith("\ufeffPlayer,Give your telephone number.,"), csv.slice(0, 80));
    assert.ok(csv.includes("\r\nMary,a seagull,"), csv.slice(0, 200));
    // The program's reason beside the picture speaks English too.
    await page.evaluate(() => (window.open = () => null));
    await h.press(page, "t");
    assert.equal(await h.waitForScreen(page, en.shot("failed")), 0, "Printing failed!");
    assert.equal(
      await page.$eval("#failure", (e) => (e.hidden ? "" : e.textContent)),
      "the analysis was not printed: the browser blocked the print view (a pop-up)",
    );
    await h.press(page, "Enter");
    assert.equal(await h.waitForScreen(page, en.shot("back")), 0, "menu");

    // Suomeksi: the page starts again in Finnish, without ?kieli=, and the
    // answers stay.
    await Promise.all([page.waitForNavigation(), page.click("#language")]);
    assert.equal(new URL(page.url()).searchParams.get("kieli"), null);
    assert.equal(await text("#language"), "In English");
    assert.equal(await text("#download"), "Lataa vastot.dat");
    await h.throughIntro(page, fi);
    await h.press(page, "3");
    await h.press(page, "Enter");
    const arrows = h.kQuestionArrows;
    assert.equal(await h.waitForScreen(page, fi.shot("byquestion"), arrows), 0, "by question");
    assert.deepEqual(await h.pageFile(page, "vastot.dat"), stored, "kept across the switch");

    // In English: kept by the browser, so a plain load stays English.
    await Promise.all([page.waitForNavigation(), page.click("#language")]);
    assert.equal(await text("#language"), "Suomeksi");
    await page.goto(url + "?seed=1");
    assert.equal(await text("#language"), "Suomeksi");
    await h.throughIntro(page, en);
    assert.deepEqual(errors, []);
  }));
