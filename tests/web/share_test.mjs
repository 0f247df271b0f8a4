// A room's link to pass on, on the site's own server (Apache httpd from the
// shipped configuration): "Uusi huone" shows the new room's QR code over the
// picture, "Näytä huoneen QR-koodi" shows it again, and a scanner (jsQR,
// on a shot of the whole view) reads the page's link back from it at a
// desktop's size and on a phone held upright and on its side; the link can
// be copied, and the share sheet is offered where the browser has one.
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import path from "node:path";
import test from "node:test";

import { codeSide } from "../../web/room_share.js";
import * as h from "./harness.mjs";
import * as r from "./room_pages.mjs";

const opt = h.options();
const jsQR = createRequire(path.join(path.resolve(opt.modules), "x.js"))("jsqr");

// What the view shows of the code, read by a scanner: the link it holds.
// A shot may come before the browser has painted the code (WebKit's now
// and then does): shots are taken until one reads, for a few seconds.
async function scanned(page) {
  const until = Date.now() + 10000;
  for (;;) {
    const shot = h.readPng(Buffer.from(await page.screenshot()));
    const rgba = new Uint8ClampedArray(shot.width * shot.height * 4);
    for (let i = 0; i < shot.width * shot.height; ++i) {
      rgba.set(shot.rgb.subarray(i * 3, i * 3 + 3), i * 4);
      rgba[i * 4 + 3] = 255;
    }
    const found = jsQR(rgba, shot.width, shot.height, { inversionAttempts: "dontInvert" });
    if (found || Date.now() > until) return found ? found.data : null;
  }
}

// The code as it stands: its box in CSS pixels, the view's width, the link.
const shown = (page) =>
  page.evaluate(() => {
    const box = document.getElementById("share-code").getBoundingClientRect();
    return {
      open: !document.getElementById("share").hidden,
      width: box.width,
      height: box.height,
      left: box.left,
      view: document.documentElement.clientWidth,
      link: document.getElementById("share-link").textContent,
    };
  });

for (const which of h.kBrowsers) {
  test(`a room's link as a code to scan in ${which}`, (t) =>
    r.withRoomServer(opt, which, `share-${which}`, async ({ browser, origin }) => {
      const { page, errors } = await r.openRoomPage(browser, `${origin}/?seed=1`);
      assert.equal(await page.evaluate(() => document.getElementById("show-code").hidden), true, "no room, no code");
      await page.setViewport({ width: 1280, height: 800 });

      // The new room's page comes with its code open.
      const href = await r.newRoom(page, "#share:not([hidden])");
      let seen = await shown(page);
      assert.equal(seen.link, href, "the room's own link");
      assert.equal(await page.evaluate(() => document.getElementById("room-link").href), href);
      assert.equal(await scanned(page), href, "scanned at 1280 x 800");
      assert.ok(seen.width >= 200 && seen.width === seen.height, `1280 x 800: ${seen.width} x ${seen.height}`);
      t.diagnostic(`${which} 1280 x 800: the code ${seen.width} x ${seen.height} CSS px`);

      // Closed, and asked for again.
      await page.click("#share-close");
      assert.equal((await shown(page)).open, false);
      await page.click("#show-code");

      // The link to copy: into the clipboard, or selected where the page
      // may not write it.
      await page.click("#share-copy");
      await page.waitForFunction(() => document.getElementById("share-status").textContent !== "", {
        polling: 20,
        timeout: 5000,
      });
      const copied = await page.evaluate(() => ({
        status: document.getElementById("share-status").textContent,
        selected: String(getSelection()),
      }));
      assert.ok(copied.status === "Linkki on kopioitu." || copied.selected === href, JSON.stringify(copied));
      const canShare = await page.evaluate(() => typeof navigator.share === "function");
      assert.equal(await page.evaluate(() => document.getElementById("share-send").hidden), !canShare);
      t.diagnostic(`${which}: copied: ${copied.status}; share sheet: ${canShare}`);

      // A phone: the code takes the whole width held upright, and still
      // scans on its side.
      const touch = { isMobile: which === "chromium", hasTouch: which !== "webkit" };
      // WebKitGTK's window is at least 447 px wide: its upright phone is wider.
      const phones =
        which === "webkit"
          ? [
              [500, 800],
              [844, 390],
            ]
          : [
              [390, 844],
              [360, 640],
              [844, 390],
            ];
      for (const [width, height] of phones) {
        await page.setViewport({ width, height, ...touch });
        // Chromium loads the page again for a phone's view: the code is
        // asked for again there; elsewhere it follows the new size. Until
        // the code drawn for the last size is drawn again, a phone's view
        // can be as wide as that code.
        await r.waitAcrossLoads(
          page,
          (width) =>
            document.readyState === "complete" &&
            window.visamestari &&
            visamestari.firstFrameAt !== undefined &&
            innerWidth === width,
          60000,
          width,
        );
        assert.equal(await page.evaluate(() => innerWidth), width);
        if (!(await shown(page)).open) await page.click("#show-code");
        // Drawn again for the new size (room_share.js's rule).
        const view = await page.evaluate(() => [document.documentElement.clientWidth, innerHeight, devicePixelRatio]);
        const side = Math.round(codeSide(view[0], view[1]) * view[2]) / view[2];
        try {
          await page.waitForFunction(
            (side) => Math.abs(document.getElementById("share-code").getBoundingClientRect().width - side) < 0.01,
            { polling: 20, timeout: 10000 },
            side,
          );
        } catch (e) {
          throw new Error(`${width} x ${height}: ${JSON.stringify({ view, side, seen: await shown(page) })}: ${e}`);
        }
        seen = await shown(page);
        if (width < 600) {
          assert.equal(seen.width, seen.view, `${width} x ${height}: the whole width`);
          assert.equal(seen.left, 0);
        } else {
          assert.ok(seen.width >= 200, `${width} x ${height}: ${seen.width}`);
        }
        assert.equal(await scanned(page), href, `scanned at ${width} x ${height}`);
        t.diagnostic(`${which} ${width} x ${height}: the code ${seen.width} x ${seen.height} CSS px`);
      }
      // Esc closes it and never reaches the game: in a survey, the page's
      // own Esc after it opens the abort dialog, which the next key closes
      // and types, where a second Esc would have suspended the survey for
      // the menu, which types nothing. (Last: a page with a survey under way
      // asks before it loads again.)
      await page.setViewport({ width: 1280, height: 800 });
      await r.waitAcrossLoads(
        page,
        () => document.readyState === "complete" && window.visamestari && visamestari.firstFrameAt !== undefined,
        60000,
      );
      if ((await shown(page)).open) await page.click("#share-close");
      await r.enterSurvey(page);
      await page.click("#show-code");
      assert.equal((await shown(page)).open, true);
      await h.press(page, "Escape");
      await page.waitForFunction(() => document.getElementById("share").hidden, { polling: 20, timeout: 5000 });
      await page.evaluate(() => ["Escape", "x"].forEach(visamestari.key));
      await page.waitForFunction(() => document.getElementById("typing").value === "x", {
        polling: 20,
        timeout: 10000,
      });
      assert.deepEqual(errors, []);
    }));
}
