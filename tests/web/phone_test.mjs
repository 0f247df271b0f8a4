// A phone plays the whole game by touch: a tap brings up the device's
// keyboard through the page's hidden field, whose text insertion, composed
// words and replaced words become the game's keys, and the key bar gives the
// keys a phone keyboard lacks. The stored bytes are those of the replay
// runner for the same answers, and nothing overflows the screen, held
// upright and turned on its side halfway. All along, the page's text for a
// screen reader says what the picture shows.
import assert from "node:assert/strict";
import test from "node:test";
import fs from "node:fs";
import path from "node:path";

import * as h from "./harness.mjs";

const opt = h.options();

// The answers: Finnish letters typed as they come, "Äänekoski" first typed
// plainly and then replaced whole (as autocorrect does), "kesä" composed.
const answers = [
  "Åke",
  "Äänekoski",
  "kesä",
  "öljy",
  "café",
  ...Array.from({ length: 95 }, (_, i) => "abcdefghij"[i % 10]),
];
answers[49] = "tulos"; // "t" from the key bar, after an Esc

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
  await page.evaluate(
    (parts, final) => {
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
    },
    parts,
    final,
  );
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

// The question table's texts, question 1 first, as the program's source
// has them.
const questions = [
  ...fs
    .readFileSync(new URL("../../src/survey/question_table.cpp", import.meta.url), "utf8")
    .matchAll(/^\s*("(?:[^"\\]|\\.)*")_cp,?\s*\/\/ (\d+)$/gm),
].map((m) => JSON.parse(m[1]));
assert.equal(questions.length, 100);

// The rows of a replay shot's text, without the blanks at either end and
// without the answer editor's mark (a light red "_" that ends its row: no
// text to read); null for a row that shows more than characters (a line, the
// stars, an arrow).
const shotRows = (dir, name) => {
  const lines = fs.readFileSync(path.join(dir, "shots", `${name}.txt`), "utf8").split("\n");
  return lines.slice(0, 30).map((row, i) => {
    if (row.includes("\uFFFD")) return null;
    const end = row.replace(/ +$/, "").length - 1;
    if (end >= 0 && row[end] === "_" && lines[31 + i][end] === "c") row = row.slice(0, end);
    return row.replace(/^ +| +$/g, "");
  });
};
// One call: $$eval first makes a handle of every row, which in Firefox costs
// a round trip each.
const pageRows = (page) =>
  page.evaluate(() => Array.from(document.querySelectorAll("#screen-text > div"), (r) => r.textContent));
const waitForRow = (page, row, text) =>
  page.waitForFunction(
    (row, text) => document.querySelectorAll("#screen-text > div")[row].textContent === text,
    { polling: 20, timeout: 10000 },
    row,
    text,
  );

// The page's layout on a phone of `width` x `height`: nothing overflows,
// every key of the bar is sized for thumbs, the picture is at full width
// upright and fills the height on its side.
async function checkLayout(page, width, height) {
  const over = await page.evaluate(() => [
    document.documentElement.scrollWidth - innerWidth,
    document.documentElement.scrollHeight - innerHeight,
  ]);
  assert.deepEqual(over, [0, 0], `${width} x ${height}: nothing overflows`);
  const keys = await page.$$eval("#keybar button", (bs) =>
    bs.map((b) => {
      const r = b.getBoundingClientRect();
      return Math.min(r.width, r.height);
    }),
  );
  assert.equal(keys.length, 8);
  for (const k of keys) assert.ok(k >= 44, `a key of ${k} px`);
  const pic = await page.$eval("#screen", (c) => c.getBoundingClientRect().toJSON());
  if (width < height) assert.ok(width - pic.width < 4, `portrait: full width (${pic.width})`);
  else
    assert.ok(pic.top >= 0 && pic.bottom <= height && height - pic.height < 4, `landscape: the height (${pic.height})`);
}

// The picture is fitted again to what the bars leave before the next frame
// is painted.
const painted = (page) =>
  page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

const tap = async (page, selector) => {
  const box = await (await page.$(selector)).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
};
const bar = (page, key) => tap(page, `#keybar [data-key="${key}"]`);

// Not in WebKit: WebKitGTK's WebDriver has neither touch nor a phone's
// viewport (a mobile layout viewport, a touch screen's media queries).
for (const which of h.kBrowsers.filter((b) => b !== "webkit")) {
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

      const page = await browser.newPage();
      const phone = { isMobile: which === "chromium", hasTouch: true };
      await page.setViewport({ width: 390, height: 844, ...phone });
      await h.fastIntro(page);
      await page.goto(url + "?seed=1");
      // Every change of the screen reader's text, and every picture.
      await page.evaluate(() => {
        window.vmTextChanges = 0;
        new MutationObserver((m) => (window.vmTextChanges += m.length)).observe(
          document.getElementById("screen-text"),
          { subtree: true, childList: true, characterData: true },
        );
      });
      // Once the canvas shows a shot, the text has every row of that shot
      // that shows only characters.
      const screen = async (name, boxes = []) => {
        assert.equal(await h.waitForScreen(page, r.shot(name), boxes), 0, `screen ${name}`);
        const want = shotRows(dir, name),
          got = await pageRows(page);
        want.forEach((row, i) => {
          if (row !== null) assert.equal(got[i], row, `screen ${name}: text row ${i + 1}`);
        });
        return got;
      };
      await screen("title");
      await tap(page, "#screen");
      assert.equal(await page.evaluate(() => document.activeElement.id), "typing", "the field has focus");
      // Firefox takes the page for one with a fine pointer until it is
      // touched.
      await page.waitForFunction(() => document.getElementById("keybar").offsetHeight > 0);
      await painted(page);
      await checkLayout(page, 390, 844);
      await bar(page, "Enter");
      await screen("welcome");
      await bar(page, "Enter");
      await screen("menu");
      await h.endFastIntro(page);
      await bar(page, "ArrowDown");
      await screen("down");
      await bar(page, "ArrowUp");
      await bar(page, "Enter");
      for (let i = 0; i < answers.length; ++i) {
        if (i === 60) {
          // The phone is turned on its side.
          await page.setViewport({ width: 844, height: 390, ...phone });
          await page.waitForFunction(() => innerWidth === 844, { timeout: 10000 });
          await painted(page);
        }
        const rows = await screen(`q${i + 1}`);
        assert.ok(rows.includes(questions[i]), `question ${i + 1} in the text`);
        if (i === 60) await checkLayout(page, 844, 390);
        if (i === 1) {
          await insert(page, "Aanekoski");
          await waitForRow(page, 11, "Aanekoski");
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
        // The answer's row as typed, before it is taken, without the mark.
        if (i < 5 || i === 49) await waitForRow(page, 11, answers[i]);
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
      // The arrows blink on, and the text stays as it is.
      const [frames, changes] = await page.evaluate(() => [visamestari.frames, window.vmTextChanges]);
      await page.waitForFunction((f) => visamestari.frames >= f + 3, { polling: 50, timeout: 10000 }, frames);
      assert.equal(await page.evaluate(() => window.vmTextChanges), changes, "no new text while the arrows blink");
      console.log(`${which}: ${changes} changes of the screen reader's text, ${frames} pictures`);
    }));
}
