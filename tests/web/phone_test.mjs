// A phone plays the whole game by touch: a tap brings up the device's
// keyboard through the page's hidden field, whose text insertion, composed
// words and replaced words become the game's keys, and the key bar gives the
// keys a phone keyboard lacks. The stored bytes are those of the replay
// runner for the same answers, and nothing overflows the screen.
import assert from "node:assert/strict";
import test from "node:test";
import fs from "node:fs";
import path from "node:path";

import * as h from "./harness.mjs";

const opt = h.options();

// The answers: Finnish letters typed as they come, "Äänekoski" first typed
// plainly and then replaced whole (as autocorrect does), "kesä" composed.
const answers = ["Åke", "Äänekoski", "kesä", "öljy", "café",
                 ...Array.from({ length: 95 }, (_, i) => "abcdefghij"[i % 10])];
answers[49] = "tulos";  // "t" from the key bar, after an Esc

// What the phone sends for one answer. In Chromium through the DevTools
// input calls (the browser's own text insertion and composition); in Firefox
// as the same input events put on the field.
async function insert(page, text) {
  if (page.browser().vmName === "chromium") {
    const cdp = page._vmCdp || (page._vmCdp = await page.createCDPSession());
    await cdp.send("Input.insertText", { text });
    return;
  }
  await page.evaluate((t) => {
    const f = document.getElementById("typing");
    f.value += t;
    f.dispatchEvent(new InputEvent("input", { inputType: "insertText", data: t, bubbles: true }));
  }, text);
}

async function compose(page, parts, final) {
  if (page.browser().vmName === "chromium") {
    const cdp = page._vmCdp || (page._vmCdp = await page.createCDPSession());
    for (const p of parts)
      await cdp.send("Input.imeSetComposition", { text: p, selectionStart: p.length, selectionEnd: p.length });
    await cdp.send("Input.insertText", { text: final });
    return;
  }
  await page.evaluate((parts, final) => {
    const f = document.getElementById("typing");
    const base = f.value;
    f.dispatchEvent(new CompositionEvent("compositionstart", { data: "" }));
    for (const p of parts) {
      f.value = base + p;
      f.dispatchEvent(new InputEvent("input", { inputType: "insertCompositionText", data: p, isComposing: true }));
    }
    f.value = base + final;
    f.dispatchEvent(new CompositionEvent("compositionend", { data: final }));
    f.dispatchEvent(new InputEvent("input", { inputType: "insertCompositionText", data: final }));
  }, parts, final);
}

// Replaces the field's whole text, as a suggestion taken does.
async function replaceAll(page, text) {
  await page.evaluate(() => {
    const f = document.getElementById("typing");
    f.setSelectionRange(0, f.value.length);
  });
  if (page.browser().vmName === "chromium") return insert(page, text);
  await page.evaluate((t) => {
    const f = document.getElementById("typing");
    f.value = t;
    f.dispatchEvent(new InputEvent("input", { inputType: "insertReplacementText", data: t }));
  }, text);
}

const tap = async (page, selector) => {
  const box = await (await page.$(selector)).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
};
const bar = (page, key) => tap(page, `#keybar [data-key="${key}"]`);

for (const which of h.kBrowsers) {
  test(`${which}: a whole survey on a phone, by touch`, () =>
    h.withBrowser(opt, which, `phone-${which}`, async ({ dir, browser, url }) => {
      let script = "{shot title}{Enter}{shot welcome}{Enter}{shot menu}{Down}{shot down}{Up}{Enter}";
      answers.forEach((a, i) => {
        script += `{shot q${i + 1}}`;
        script += i === 49 ? "{Esc}{shot abort}t{shot t}ulos" : a;
        script += "{Enter}";
      });
      script += "{shot analysis}{Enter}{shot back}3{Enter}{shot byq}{Right}{shot byq2}{Left}{shot byq1}";
      const r = h.replay(opt.replay, dir, script);
      assert.equal(r.status, 3, r.stderr);
      const stored = fs.readFileSync(path.join(dir, "vastot.dat"));

      for (const [width, height] of [[390, 844], [844, 390]]) {
        const page = await browser.newPage();
        await page.setViewport({ width, height, isMobile: which === "chromium", hasTouch: true });
        await page.goto(url + "?seed=1");
        // Firefox takes the page for one with a fine pointer until it is
        // touched.
        await tap(page, "#screen");
        await page.waitForFunction(() => document.getElementById("keybar").offsetHeight > 0);
        // The picture is fitted again to what the bar leaves, before the
        // next frame is painted.
        await page.evaluate(() => new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted))));
        const over = await page.evaluate(() => [document.documentElement.scrollWidth - innerWidth,
                                                document.documentElement.scrollHeight - innerHeight]);
        assert.deepEqual(over, [0, 0], `${width} x ${height}: nothing overflows`);
        const keys = await page.$$eval("#keybar button", (bs) => bs.map((b) => {
          const r = b.getBoundingClientRect();
          return Math.min(r.width, r.height);
        }));
        assert.equal(keys.length, 8);
        for (const k of keys) assert.ok(k >= 44, `a key of ${k} px`);
        const pic = await page.$eval("#screen", (c) => c.getBoundingClientRect().toJSON());
        if (width < height) assert.ok(width - pic.width < 4, `portrait: full width (${pic.width})`);
        else assert.ok(pic.bottom <= height && pic.height > height * 0.6, "landscape: the height");
        await page.close();
      }

      const page = await browser.newPage();
      await page.setViewport({ width: 390, height: 844, isMobile: which === "chromium", hasTouch: true });
      await page.goto(url + "?seed=1");
      const screen = async (name, boxes = []) =>
        assert.equal(await h.waitForScreen(page, r.shot(name), boxes), 0, `screen ${name}`);
      await screen("title");
      await tap(page, "#screen");
      assert.equal(await page.evaluate(() => document.activeElement.id), "typing", "the field has focus");
      await bar(page, "Enter");
      await screen("welcome");
      await bar(page, "Enter");
      await screen("menu");
      await bar(page, "ArrowDown");
      await screen("down");
      await bar(page, "ArrowUp");
      await bar(page, "Enter");
      for (let i = 0; i < answers.length; ++i) {
        await screen(`q${i + 1}`);
        if (i === 1) {
          await insert(page, "Aanekoski");
          await replaceAll(page, "Äänekoski");
        } else if (i === 2) {
          await compose(page, ["k", "ke", "kes", "kesa"], "kesä");
        } else if (i === 49) {
          await bar(page, "Escape");
          await screen("abort");
          await bar(page, "t");
          await screen("t");
          await insert(page, "ulos");
        } else {
          for (const ch of answers[i]) await insert(page, ch);
        }
        await bar(page, "Enter");
      }
      await screen("analysis");
      assert.deepEqual(await h.pageFile(page, "vastot.dat"), stored, "the replay's bytes");
      await bar(page, "Enter");
      await screen("back");
      await insert(page, "3");
      await bar(page, "Enter");
      await screen("byq", h.kQuestionArrows);
      await bar(page, "ArrowRight");
      await screen("byq2", h.kQuestionArrows);
      await bar(page, "ArrowLeft");
      await screen("byq1", h.kQuestionArrows);
    }));
}
