// A screen reader can play: the live region says once what changed (the
// menu's highlight as arrows and digits move it, the chooser's player N / M,
// a new question), never the typing key by key; the typed line stands in
// the screen's text to read on demand, without the editor's mark; and Tab's
// focus on the picture shows.
import assert from "node:assert/strict";
import test from "node:test";

import * as h from "./harness.mjs";

const opt = h.options();

const kItems = [
  "1. Aloita kysely",
  "2. Lue vastauksia ryhmiteltynä pelaajien mukaan",
  "3. Lue vastauksia ryhmiteltynä kysymysten mukaan",
  "4. Poistu ohjelmasta",
];

// Every news the live region is given, in order: its lines.
function watchNews() {
  window.vmNews = [];
  new MutationObserver(() => {
    const now =
      document.getElementById("screen-news").textContent === "" ? null : document.getElementById("screen-news");
    if (now) window.vmNews.push(Array.from(now.querySelectorAll("p"), (p) => p.textContent));
  }).observe(document.getElementById("screen-news"), { childList: true });
}
const newsCount = (page) => page.evaluate(() => window.vmNews.length);
const newsSince = (page, n) => page.evaluate((n) => window.vmNews.slice(n), n);
const textRows = (page) =>
  page.evaluate(() => Array.from(document.querySelectorAll("#screen-text > div"), (r) => r.textContent));

// WCAG's contrast of two "rgb(r, g, b)" colours.
function contrast(a, b) {
  const lum = (c) => {
    const [r, g, bl] = c
      .match(/\d+/g)
      .slice(0, 3)
      .map((v) => {
        const s = v / 255;
        return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

for (const which of h.kBrowsers) {
  test(`${which}: the screen reader is told each move, position and question once, and no typing`, () =>
    h.withBrowser(opt, which, `reader-${which}`, async ({ dir, browser, url }) => {
      const surveys = [h.shortAnswers("Anna"), h.shortAnswers("Anna")];
      let script = h.kIntroScript;
      surveys.forEach((a, i) => (script += h.surveyScript(a, `s${i}q`) + `{shot analysis${i}}{Enter}`));
      script +=
        "{shot menu1}{Down}{shot down}4{shot four}{Up}{shot up}1{shot one}{Enter}{shot q1}Vi{shot vi}{Bksp}" +
        "{shot v}{Enter}{shot q2}{Esc}{shot abort}{Esc}{shot back}2{shot two}{Enter}{shot chooser}" +
        "{Right}{shot chooser2}";
      const r = h.replay(opt.replay, dir, script);
      assert.equal(r.status, 3, r.stderr);
      const { page, errors } = await h.openGame(browser, url);
      await page.evaluate(watchNews);
      await h.throughIntro(page, r);
      for (let i = 0; i < surveys.length; ++i) {
        await h.typeSurvey(page, surveys[i]);
        assert.equal(await h.waitForScreen(page, r.shot(`analysis${i}`)), 0, `analysis ${i + 1}`);
        await h.press(page, "Enter");
      }
      assert.equal(await h.waitForScreen(page, r.shot("menu1")), 0, "the menu");

      // Each key, the screen it leads to, and what the live region says of
      // it: one news, or none.
      const steps = [
        ["ArrowDown", "down", [kItems[1]]],
        ["4", "four", [kItems[3]]],
        ["ArrowUp", "up", [kItems[2]]],
        ["1", "one", [kItems[0]]],
        ["Enter", "q1", null], // the question, checked below
        ["V", null, []],
        ["i", "vi", []],
        ["Backspace", "v", []],
        ["Enter", "q2", null],
        [
          "Escape",
          "abort",
          [
            "Aiotko tosiaan keskeyttää kyselyn?",
            "Paina Esc, jos haluat keskeyttää.",
            "Muulla näppäimellä testiä jatketaan.",
          ],
        ],
        ["Escape", "back", ["Valitse:", ...kItems, `Valittuna: ${kItems[0]}`]],
        ["2", "two", [kItems[1]]],
        ["Enter", "chooser", ["Valitse pelaaja:", "Anna", "pelaaja 1 / 2"]],
        // Another player of the same name: only the position changes.
        ["ArrowRight", "chooser2", ["pelaaja 2 / 2"]],
      ];
      for (const [key, shot, want] of steps) {
        const before = await newsCount(page);
        await h.press(page, key);
        if (!shot) continue;
        const arrows = shot.startsWith("chooser") ? h.kChooserArrows : [];
        assert.equal(await h.waitForScreen(page, r.shot(shot), arrows), 0, `screen ${shot}`);
        const said = await newsSince(page, before);
        const rows = await textRows(page);
        if (shot === "q1" || shot === "q2") {
          // The question's number and text, as the screen's text has them.
          assert.deepEqual(said, [[rows[6], rows[9]]], `${key}: the new question once`);
          assert.match(rows[6], shot === "q1" ? /^Kysymys numero 1 \/ 100$/ : /^Kysymys numero 2 \/ 100$/);
          assert.equal(rows[11], "", "the editor's empty line, without its mark");
        } else {
          assert.deepEqual(said, want.length ? [want] : [], `${key} to ${shot}`);
        }
        // The typed line, to read on demand: as typed, without the mark.
        if (shot === "vi") assert.equal(rows[11], "Vi");
        if (shot === "v") assert.equal(rows[11], "V");
      }
      assert.equal(
        await page.$eval("#screen-text > p", (p) => p.textContent),
        "pelaaja 2 / 2",
        "the position on demand",
      );
      // Only the news region is live: the rows change with every key.
      assert.deepEqual(
        await page.evaluate(() => [
          document.getElementById("screen-news").getAttribute("aria-live"),
          document.getElementById("screen-text").closest("[aria-live]"),
        ]),
        ["polite", null],
      );

      // Tab reaches the picture first, and its focus shows, in a colour
      // that stands out from black; the keys still go to the game.
      await h.press(page, "Tab");
      const focus = await page.evaluate(() => {
        const s = getComputedStyle(document.activeElement);
        return {
          id: document.activeElement.id,
          visible: document.activeElement.matches(":focus-visible"),
          style: s.outlineStyle,
          width: parseFloat(s.outlineWidth),
          color: s.outlineColor,
        };
      });
      assert.equal(focus.id, "screen");
      // WebKit's MiniBrowser window has no focus of the display's on its
      // bare Xvfb, so no element there matches :focus, nor :focus-visible.
      if (which !== "webkit") {
        assert.ok(focus.visible && focus.style !== "none" && focus.width >= 2, JSON.stringify(focus));
        assert.ok(contrast(focus.color, "rgb(0, 0, 0)") >= 3, `the outline's contrast: ${focus.color}`);
      }
      await h.press(page, "ArrowLeft");
      assert.equal(await h.waitForScreen(page, r.shot("chooser"), h.kChooserArrows), 0, "keys on the focused picture");
      assert.deepEqual(errors, []);
    }));
}
