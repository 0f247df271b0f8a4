// "T" on the analysis opens a print view holding exactly the 12 lines of the
// print-out, and asks the browser to print it; a blocked pop-up is a printer
// that failed: "Tulostaminen ei onnistunut!".
import assert from "node:assert/strict";
import test from "node:test";
import fs from "node:fs";
import path from "node:path";

import * as h from "./harness.mjs";

const opt = h.options();

test("the print view holds the print-out, and a blocked one is a failed print", () =>
  h.withBrowser(opt, "chromium", "print", async ({ dir, browser, url }) => {
    const first = h.answers(["Äijä", "öö", "café"]),
      second = h.answers(["Toka"]);
    const printed = path.join(dir, "printed.txt");
    const ok = path.join(dir, "ok");
    fs.mkdirSync(ok);
    const r = h.replay(opt.replay, ok, h.kIntroScript + h.surveyScript(first) + "{shot analysis}T{shot after}", [
      "--printer",
      printed,
    ]);
    assert.equal(r.status, 3, r.stderr);
    const lines = h.fromCp850(fs.readFileSync(printed)).split("\r\n");
    assert.equal(lines.pop(), "", "the print-out ends with its line end");
    assert.equal(lines.length, 12);
    assert.match(lines[1], /Pelaaja: Äijä/);
    // The second survey's print fails: the replay's printer fails throughout.
    const failing = path.join(dir, "failing");
    fs.mkdirSync(failing);
    const rf = h.replay(
      opt.replay,
      failing,
      h.kIntroScript +
        h.surveyScript(first) +
        "T{Enter}" +
        h.surveyScript(second, "b") +
        "{shot analysis2}T{shot failed}{Enter}",
      ["--printer-fails"],
    );
    assert.equal(rf.status, 3, rf.stderr);

    const { page, errors } = await h.openGame(browser, url);
    await h.throughIntro(page, r);
    // The surveys' screens and typing are the survey suite's: here the keys
    // go to the page at once.
    await h.typeSurvey(page, first);
    assert.equal(await h.waitForScreen(page, r.shot("analysis")), 0, "analysis");
    // Records that the view asked for the print dialog; a headless browser
    // has none to show.
    await page.evaluate(() => {
      const open = window.open;
      window.open = (...args) => {
        const view = open.apply(window, args);
        if (view) view.print = () => (window.vmPrinted = true);
        return view;
      };
    });
    const popup = new Promise((resolve) => page.once("popup", resolve));
    await h.press(page, "T");
    const view = await popup;
    await view.waitForSelector("#print-out");
    const shown = await view.$eval("#print-out", (e) => ({
      text: e.textContent,
      font: getComputedStyle(e).fontFamily,
      title: document.title,
    }));
    assert.deepEqual(shown.text.split("\n"), [...lines, ""]);
    assert.match(shown.font, /monospace/);
    assert.equal(shown.title, "Visamestari");
    assert.equal(await h.waitForScreen(page, r.shot("after")), 0, "the menu after printing");
    await page.waitForFunction(() => window.vmPrinted === true, { timeout: 10000 });
    await view.close();

    // A pop-up blocker: window.open gives nothing.
    await page.evaluate(() => (window.open = () => null));
    await h.typeSurvey(page, second);
    assert.equal(await h.waitForScreen(page, rf.shot("analysis2")), 0, "second analysis");
    await h.press(page, "t");
    assert.equal(await h.waitForScreen(page, rf.shot("failed")), 0, "Tulostaminen ei onnistunut!");
    // Why, beside the picture: the screen says only that printing failed.
    assert.equal(
      await page.$eval("#failure", (e) => (e.hidden ? "" : e.textContent)),
      "analyysia ei tulostettu: selain esti tulostusnäkymän (ponnahdusikkunan)",
    );
    assert.deepEqual(errors, []);
  }));
