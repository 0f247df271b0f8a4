// The page plays: the intro, the menu and a question look exactly as the
// replay runner draws them for the same keys, the page keeps its keys to the
// game, the picture is the largest 4:3 that fits with sharp pixels, and the
// last menu item leaves an end screen that starts the game again.
import assert from "node:assert/strict";
import test from "node:test";

import * as h from "./harness.mjs";

const opt = h.options();

test("the page plays as the replay runner draws it", () =>
  h.withBrowser(opt, "chromium", "plays", async ({ dir, browser, url }) => {
    const r = h.replay(
      opt.replay,
      dir,
      h.kIntroScript +
        "3{shot three}{Down}{shot four}{Down}{shot one}{Enter}{shot question}" +
        "Tuomas{Bksp}{Bksp}{shot typed}{Esc}{Esc}{shot suspended}4{Enter}",
    );
    assert.equal(r.status, 0, r.stderr);

    const { page, errors } = await h.openGame(browser, url);
    await page.evaluate(() => {
      window.vmKeys = [];
      window.addEventListener("keydown", (e) => window.vmKeys.push([e.key, e.defaultPrevented]));
    });
    // Whether leaving the page would ask first.
    const asks = () =>
      page.evaluate(() => {
        const e = new Event("beforeunload", { cancelable: true });
        window.dispatchEvent(e);
        return e.defaultPrevented;
      });
    const steps = [
      ["title", "Enter"],
      ["welcome", "Enter"],
      ["menu", "3"],
      ["three", "ArrowDown"],
      ["four", "ArrowDown"],
      ["one", "Enter"],
      ["question", "Tuomas"],
    ];
    for (const [shot, keys] of steps) {
      assert.equal(await h.waitForScreen(page, r.shot(shot)), 0, `screen ${shot}`);
      if (shot === "menu") assert.equal(await asks(), false, "no survey yet");
      if (shot === "question") assert.equal(await asks(), true, "question 1 shown: a survey under way before a key");
      if (keys.length > 1 && !keys.startsWith("Arrow") && keys !== "Enter") await h.type(page, keys);
      else await h.press(page, keys);
    }
    await h.press(page, "Backspace");
    await h.press(page, "Backspace");
    assert.equal(await h.waitForScreen(page, r.shot("typed")), 0, "screen typed");
    await h.press(page, "Escape");
    await h.press(page, "Escape");
    assert.equal(await h.waitForScreen(page, r.shot("suspended")), 0, "screen suspended");
    // A suspended survey lives only in this page.
    assert.equal(await asks(), true, "a survey under way");

    // Arrows and Backspace went to the game only; the browser neither
    // scrolled nor left the page.
    const seen = await page.evaluate(() => window.vmKeys);
    for (const [key, prevented] of seen) assert.ok(prevented, `${key} reached the page`);
    assert.ok(seen.some(([k]) => k === "Backspace") && seen.some(([k]) => k === "ArrowDown"));

    // The bars' height is what this browser's fonts make of them, so the
    // space the picture may take is read from the page's own layout.
    const look = await page.evaluate(() => {
      const c = document.getElementById("screen");
      const box = c.getBoundingClientRect();
      const bars = [...document.body.children]
        .filter((e) => e.id !== "stage" && getComputedStyle(e).display !== "none")
        .reduce((sum, e) => sum + e.getBoundingClientRect().height, 0);
      return { w: c.width, h: c.height, cw: box.width, ch: box.height, vw: innerWidth, vh: innerHeight, bars };
    });
    assert.equal(look.w * 3, look.h * 4, "4:3");
    assert.ok(Math.abs(look.cw * 3 - look.ch * 4) < 4, "4:3");
    assert.ok(look.bars > 0 && look.bars < look.vh / 4, `bars: ${JSON.stringify(look)}`);
    // The largest 4:3 in what the bars leave: as wide as the page or as
    // high as the rest of it, to the device pixel.
    const fit = Math.min((look.vw * 3) / 4, look.vh - look.bars);
    assert.ok(Math.abs(look.ch - fit) <= 1, `largest fit: ${JSON.stringify(look)}`);

    await h.press(page, "4");
    await h.press(page, "Enter");
    await page.waitForSelector("#ended:not([hidden])", { timeout: 10000 });
    assert.equal(await page.$eval("#screen", (c) => c.hidden), true);
    assert.equal(await asks(), false, "the program has ended");
    await Promise.all([page.waitForNavigation(), page.click("#again")]);
    assert.equal(await h.waitForScreen(page, r.shot("title")), 0, "started again");
    assert.deepEqual(errors, []);
  }));
