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

// The question table's Finnish texts, question 1 first, as the program's
// source has them (the English table follows them there).
const questionSource = fs.readFileSync(new URL("../../src/survey/question_table.cpp", import.meta.url), "utf8");
const questions = [
  ...questionSource
    .slice(0, questionSource.indexOf("kQuestionTextsEn"))
    .matchAll(/^\s*("(?:[^"\\]|\\.)*")_cp,?\s*\/\/ (\d+)$/gm),
].map((m) => JSON.parse(m[1]));
assert.equal(questions.length, 100);

const { pageRows } = h;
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
        return h.sameText(page, dir, name);
      };
      await screen("title");
      // A tap on a screen that waits for any key is a key.
      await tap(page, "#screen");
      await screen("welcome");
      assert.notEqual(await page.evaluate(() => document.activeElement.id), "typing", "no keyboard for a title");
      // Firefox takes the page for one with a fine pointer until it is
      // touched.
      await page.waitForFunction(() => document.getElementById("keybar").offsetHeight > 0);
      await painted(page);
      await checkLayout(page, 390, 844);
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
        if (i === 0) {
          // A question takes no tap: it brings up the keyboard.
          await tap(page, "#screen");
          assert.equal(await page.evaluate(() => document.activeElement.id), "typing", "the field has focus");
        }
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

// The field's text, and the line that the game's screen shows on the
// answer's row (the screen's text has it without the editor's "_").
const fieldAndLine = (page) =>
  page.evaluate(() => [
    document.getElementById("typing").value,
    document.querySelectorAll("#screen-text > div")[11].textContent,
  ]);

// Waits until the field holds `line` and the game shows it.
async function mirrored(page, line, what) {
  await page
    .waitForFunction(
      (line) =>
        document.getElementById("typing").value === line &&
        document.querySelectorAll("#screen-text > div")[11].textContent === line,
      { polling: 20, timeout: 10000 },
      line,
    )
    .catch(async () => assert.fail(`${what}: field and game ${JSON.stringify(await fieldAndLine(page))}`));
}

// The phone's Backspace: the field's own deletion, as the keyboard asks it.
const backspace = (page) => page.evaluate(() => document.execCommand("delete"));

// A tap on text row `row` (1 at the top) of the picture, in its middle.
async function tapRow(page, row) {
  const box = await (await page.$("#screen")).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + ((row - 0.5) * box.height) / 30);
}

// A phone's page, through the title and the welcome by a tap on each, at
// the menu; `screen(name)` waits for the replay's shot `name`.
async function tappedToMenu(browser, url, which, r) {
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, isMobile: which === "chromium", hasTouch: true });
  await h.fastIntro(page);
  await page.goto(url + "?seed=1");
  const screen = async (name, boxes = []) =>
    assert.equal(await h.waitForScreen(page, r.shot(name), boxes), 0, `screen ${name}`);
  await screen("title");
  await tap(page, "#screen");
  await screen("welcome");
  await tap(page, "#screen");
  await screen("menu");
  await h.endFastIntro(page);
  return { page, screen };
}

// Not in WebKit either, which has no touch (above).
for (const which of h.kBrowsers.filter((b) => b !== "webkit")) {
  test(`${which}: typing on a phone ends in the bytes the player saw`, () =>
    h.withBrowser(opt, which, `phone-typing-${which}`, async ({ dir, browser, url }) => {
      // What the game shows: the name without the ’ it cannot type, the
      // suggestion's word, nothing of the emoji, and the Backspace after it;
      // the second answer at its 68 characters, the last one then replaced.
      const long = "abcdefghij".repeat(7);
      const name = "entti";
      const second = long.slice(0, 67) + "!";
      const rest = Array.from({ length: 98 }, () => "x");
      let script = h.kIntroScript + "1{Enter}";
      script += `${name}{Enter}${second}{Enter}` + rest.map((a) => `${a}{Enter}`).join("");
      script += "{shot analysis}{Enter}{shot back}2{Enter}{shot chooser}{Enter}{shot pages}";
      script += "{Esc}{shot chooser2}{Esc}{shot menu2}";
      const r = h.replay(opt.replay, dir, script);
      assert.equal(r.status, 3, r.stderr);
      const stored = fs.readFileSync(path.join(dir, "vastot.dat"));

      const { page, screen } = await tappedToMenu(browser, url, which, r);
      await tapRow(page, 9);
      await page.waitForFunction(
        () => document.querySelectorAll("#screen-text > div")[6].textContent === "Kysymys numero 1 / 100",
      );
      await tap(page, "#screen");

      // The name: e, n, ’ (which the game cannot type), t.
      const steps = [
        ["e", "e"],
        ["n", "en"],
        ["’", "en"],
        ["t", "ent"],
      ];
      for (const [typed, line] of steps) {
        await insert(page, typed);
        await mirrored(page, line, `after ${typed}`);
      }
      await replaceAll(page, "entä");
      await mirrored(page, "entä", "the suggestion");
      await insert(page, "😀");
      await mirrored(page, "entä", "the emoji");
      await backspace(page);
      await mirrored(page, "ent", "a Backspace after the emoji");
      await insert(page, "ti");
      await mirrored(page, name, "the name");
      await bar(page, "Enter");

      // 70 characters: the field keeps the 68 that the game took, so a
      // Backspace takes the last one seen.
      await page.waitForFunction(() => document.getElementById("typing").value === "");
      await insert(page, long);
      await mirrored(page, long.slice(0, 68), "70 characters");
      await backspace(page);
      await mirrored(page, long.slice(0, 67), "a Backspace after them");
      await insert(page, "!?");
      await mirrored(page, second, "one more and one too many");
      await bar(page, "Enter");

      // The rest at once, and the stored answers are what the screens said.
      await page.evaluate(
        (keys) => keys.forEach(visamestari.key),
        rest.flatMap((a) => [...a, "Enter"]),
      );
      await screen("analysis");
      assert.deepEqual(await h.pageFile(page, "vastot.dat"), stored, "the replay's bytes");

      // Taps on the analysis (any key), a menu line and the chooser's name.
      await tap(page, "#screen");
      await screen("back");
      await tapRow(page, 10);
      await screen("chooser", h.kChooserArrows);
      await tapRow(page, 9);
      await screen("pages");
      await bar(page, "Escape");
      await screen("chooser2", h.kChooserArrows);
      await bar(page, "Escape");
      await screen("menu2");
    }));

  test(`${which}: a tap on the title and on each line of the menu`, () =>
    h.withBrowser(opt, which, `phone-taps-${which}`, async ({ dir, browser, url }) => {
      // Without answers, items 2 and 3 say so until a key; item 4 ends.
      const script =
        h.kIntroScript +
        "1{Enter}{shot q1}{Esc}{shot abort}{Esc}{shot menu1}2{Enter}{shot none2}{Enter}{shot menu2}" +
        "3{Enter}{shot none3}{Enter}{shot menu3}4{Enter}";
      const r = h.replay(opt.replay, dir, script);
      assert.equal(r.status, 0, r.stderr);

      const { page, screen } = await tappedToMenu(browser, url, which, r);
      // A tap beside the lines (the prompt's row) means nothing to the menu.
      await tapRow(page, 7);
      await tapRow(page, 9);
      await screen("q1");
      await bar(page, "Escape");
      await screen("abort");
      await bar(page, "Escape");
      await screen("menu1");
      await tapRow(page, 10);
      await screen("none2");
      await tap(page, "#screen");
      await screen("menu2");
      await tapRow(page, 11);
      await screen("none3");
      await tap(page, "#screen");
      await screen("menu3");
      await tapRow(page, 12);
      await page.waitForSelector("#ended:not([hidden])", { timeout: 10000 });
    }));
}

// A phone with its keyboard up: the question and the line being typed stand
// in letters of at least 16 CSS pixels a line, the picture as it is above
// them, the footer gives up its place first, and nothing overflows.
for (const which of h.kBrowsers.filter((b) => b !== "webkit")) {
  test(`${which}: the question can be read with the keyboard up`, () =>
    h.withBrowser(opt, which, `phone-reading-${which}`, async ({ dir, browser, url }) => {
      const r = h.replay(opt.replay, dir, `${h.kIntroScript}{Enter}{shot q1}Aino{Enter}{shot q2}12 3{shot typed}`);
      assert.equal(r.status, 3, r.stderr);
      const { page, screen } = await tappedToMenu(browser, url, which, r);
      // The menu types no line: no strip.
      assert.equal(await page.$eval("#reading", (e) => e.hidden), true, "no strip on the menu");
      await bar(page, "Enter");
      await screen("q1");
      await tap(page, "#screen");
      await insert(page, "Aino");
      await bar(page, "Enter");
      await screen("q2");
      await insert(page, "12 3");
      await screen("typed");
      const text = await pageRows(page);
      // The footer's height where it shows, to tell why it gave up its place
      // elsewhere: upright with the keyboard down first.
      let sideHeight = null;
      for (const [width, height] of [
        [390, 844],
        [390, 460],
        [360, 360],
      ]) {
        await page.setViewport({ width, height, isMobile: which === "chromium", hasTouch: true });
        await page.waitForFunction((w, h) => innerWidth === w && innerHeight === h, {}, width, height);
        await painted(page);
        await painted(page);
        const look = await page.evaluate(() => {
          const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
          const strip = document.getElementById("reading");
          return {
            over: [
              document.documentElement.scrollWidth - innerWidth,
              document.documentElement.scrollHeight - innerHeight,
            ],
            lines: Array.from(strip.children, (l) => ({
              text: l.textContent,
              size: parseFloat(getComputedStyle(l).fontSize),
              heights: Array.from(l.getClientRects(), (b) => b.height),
              box: l.getBoundingClientRect().toJSON(),
            })),
            screen: box("screen"),
            strip: box("reading"),
            keybar: box("keybar"),
            side: box("side"),
            sideShown: getComputedStyle(document.getElementById("side")).display !== "none",
          };
        });
        const at = `${width} x ${height}`;
        console.log(
          `${which} ${at}: text ${look.lines[0]?.size} px in lines of ${look.lines[0]?.heights[0]} px, ` +
            `picture ${look.screen.width} x ${look.screen.height} (a row ${look.screen.height / 30} px), ` +
            `footer ${look.sideShown ? "shown" : "given up"}`,
        );
        assert.deepEqual(look.over, [0, 0], `${at}: nothing overflows`);
        // The strip holds the screen's rows that hold text: the question's
        // number, the question, the line as typed.
        assert.deepEqual(
          look.lines.map((l) => l.text),
          text.filter((t) => t !== ""),
          `${at}: the screen's text`,
        );
        assert.ok(look.lines.some((l) => l.text === questions[1]) && look.lines.at(-1).text === "12 3");
        for (const l of look.lines) {
          assert.ok(l.size >= 16, `${at}: letters of ${l.size} px`);
          // Every line of a wrapped row, by the rows' own boxes.
          const rows = Math.round(l.box.height / 20);
          assert.ok(l.box.height / rows >= 16, `${at}: lines of ${l.box.height / rows} px`);
        }
        // Picture, strip and keys one below the other, all on the screen.
        assert.ok(
          look.screen.top >= 0 && look.screen.bottom <= look.strip.top + 1,
          `${at}: the strip below the picture`,
        );
        assert.ok(look.strip.bottom <= look.keybar.top + 1 && look.keybar.bottom <= height, `${at}: the keys below`);
        assert.ok(Math.abs(look.screen.width * 3 - look.screen.height * 4) < 4, `${at}: the picture's 4:3`);
        // The footer stands only where the picture keeps the whole width
        // beside it; where it gives up its place, the picture takes the
        // height that strip and keys leave, up to the whole width.
        const left = height - look.keybar.height - look.strip.height;
        if (look.sideShown) {
          sideHeight = look.side.height;
          assert.ok(width - look.screen.width < 4, `${at}: full width with the footer`);
          assert.ok(look.side.bottom <= height, `${at}: the footer on the screen`);
        } else {
          assert.ok(left - sideHeight < (width * 3) / 4, `${at}: the footer gave up its place for a reason`);
          const want = Math.min(width, (left * 4) / 3);
          assert.ok(Math.abs(look.screen.width - want) < 4, `${at}: picture ${look.screen.width} wide, ${want} left`);
        }
      }
    }));
}
