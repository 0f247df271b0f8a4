// Full screen is the game's: only the picture shows, as large as the
// screen allows, and the page's bars come back on leaving. Where the browser
// has the Keyboard Lock API, Esc in full screen goes to the game (Esc, Esc
// abandons a survey there too) and F11 leaves; elsewhere Esc leaves, the
// game never sees it, and the page says how to leave.
import assert from "node:assert/strict";
import test from "node:test";

import * as h from "./harness.mjs";

const opt = h.options();

// The picture's box, and whether the page's bars take any room.
const layout = (page) =>
  page.evaluate(() => {
    const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
    const shows = (id) => document.getElementById(id).getClientRects().length > 0;
    return {
      full: !!document.fullscreenElement,
      screen: box("screen"),
      side: shows("side") ? box("side") : null,
      keybar: shows("keybar") ? box("keybar") : null,
      view: { width: document.documentElement.clientWidth, height: innerHeight },
      hint: document.getElementById("fullscreen-hint").hidden
        ? ""
        : document.getElementById("fullscreen-hint").textContent,
    };
  });
// Waits until the page is in (or out of) full screen with the picture
// placed for it: in full screen the largest 4:3 of the view (a browser may
// resize its window to the screen meanwhile), in a window above the bars
// and without the hint.
const settled = (page, full) =>
  page.waitForFunction(
    (full) => {
      if (!!document.fullscreenElement !== full) return false;
      const c = document.getElementById("screen").getBoundingClientRect();
      const side = document.getElementById("side");
      if (side.getClientRects().length > 0 === full) return false;
      if (full) return Math.abs(c.height - Math.min(innerHeight, (document.documentElement.clientWidth * 3) / 4)) < 1;
      // The hint goes with full screen (once the browser has told so).
      return c.bottom <= side.getBoundingClientRect().top + 0.5 && document.getElementById("fullscreen-hint").hidden;
    },
    { timeout: 10000, polling: 20 },
    full,
  );

for (const which of h.kBrowsers) {
  test(`${which}: full screen shows the picture alone, and its keys are the game's where the browser lets them`, () =>
    h.withBrowser(opt, which, `fullscreen-${which}`, async ({ dir, browser, url }) => {
      const r = h.replay(opt.replay, dir, h.kIntroScript + "{Enter}{shot q1}{Esc}{shot abort}{Esc}{shot back}");
      assert.equal(r.status, 3, r.stderr);
      const { page, errors } = await h.openGame(browser, url);
      await page.setViewport({ width: 1366, height: 768 });
      await h.throughIntro(page, r);
      await settled(page, false);
      const windowed = await layout(page);
      assert.ok(windowed.side && windowed.screen.bottom <= windowed.side.top + 0.5, "in a window the bars stand below");

      await page.click("#fullscreen");
      await settled(page, true);
      const full = await layout(page);
      // The largest 4:3 picture of the screen, centred, and nothing beside it.
      const height = Math.min(full.view.height, (full.view.width * 3) / 4);
      const want = { width: (height * 4) / 3, height, left: (full.view.width - (height * 4) / 3) / 2, top: 0 };
      for (const k of Object.keys(want))
        assert.ok(Math.abs(full.screen[k] - want[k]) < 1, `${k}: ${JSON.stringify(full.screen)}`);
      assert.equal(full.side, null, "no bar below the picture");
      assert.equal(full.keybar, null, "nor a key bar (no touch screen)");
      if (full.view.width === 1366 && full.view.height === 768) assert.equal(full.screen.width, 1024);

      const lockable = await page.evaluate(() => !!(navigator.keyboard && navigator.keyboard.lock));
      if (lockable) {
        // Esc is the game's: the page locked it, and says nothing.
        await page.waitForFunction(() => window.visamestari.escapeLocked, { timeout: 10000 });
        assert.equal(full.hint, "");
        await h.press(page, "Enter");
        assert.equal(await h.waitForScreen(page, r.shot("q1")), 0, "a question");
        await h.press(page, "Escape");
        assert.equal(await h.waitForScreen(page, r.shot("abort")), 0, "Esc opens the abort dialog");
        await h.press(page, "Escape");
        assert.equal(await h.waitForScreen(page, r.shot("back")), 0, "and Esc again abandons");
        assert.equal((await layout(page)).full, true, "still in full screen");
        // F11 leaves.
        await h.press(page, "F11");
      } else {
        // Esc leaves full screen and never reaches the game; the page says so.
        assert.match(full.hint, /Esc, F11 tai Alt\+Enter palauttaa ikkunan/);
        await h.press(page, "Escape");
      }
      await settled(page, false);
      const back = await layout(page);
      // The bars again, and the picture above them (the bars' own height
      // may have changed meanwhile: Firefox answers the storage question
      // when full screen dismisses its prompt).
      assert.ok(back.side && back.screen.bottom <= back.side.top + 0.5, "the bars below the picture again");
      if (!lockable) assert.equal(await h.waitForScreen(page, r.shot("menu")), 0, "the game saw no Esc");
      assert.deepEqual(errors, []);
    }));
}
