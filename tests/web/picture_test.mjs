// The picture is sharp at every size: placed as the window version places
// it, every picture pixel keeps its share of the screen, and the middle of
// each shows its exact palette colour (none dropped, none mixed), also at a
// device pixel ratio that is not whole (125 %, 150 %). Where the page's bars
// would shrink it below its own size, they go below it.
import assert from "node:assert/strict";
import test from "node:test";

import * as h from "./harness.mjs";

const opt = h.options();

for (const which of h.kBrowsers) {
  test(`${which}: the middle of every picture pixel has its colour at every size`, () =>
    h.withBrowser(opt, which, `picture-${which}`, async ({ dir, browser, url }) => {
      const r = h.replay(opt.replay, dir, h.kIntroScript);
      assert.equal(r.status, 3, r.stderr);
      const want = r.shot("menu");
      const { page, errors } = await h.openGame(browser, url);
      await h.throughIntro(page, r);
      // WebKitGTK takes its scale from the desktop when it starts: WebDriver
      // cannot set one, so WebKit has the whole sizes only.
      const sizes = [
        [640, 480, 1],
        [1280, 720, 1],
        [1920, 1080, 1],
        [1280, 720, 1.25],
        [1093, 614, 1.25], // 1366 x 768 at 125 %
        [1280, 720, 1.5],
      ];
      for (const [width, height, scale] of sizes.filter((s) => which !== "webkit" || s[2] === 1)) {
        // The placement follows the new size on the page's next turn: a plan
        // made since the size changed, which the picture then shows (the
        // plan of the last size may fit the picture too).
        await page.evaluate(() => {
          window.vmLastPlan = visamestari.plan;
        });
        await page.setViewport({ width, height, deviceScaleFactor: scale });
        await page.waitForFunction((w, s) => innerWidth === w && devicePixelRatio === s, {}, width, scale);
        await page.waitForFunction(() => {
          const plan = visamestari.plan,
            c = document.getElementById("screen");
          return (
            plan &&
            plan !== window.vmLastPlan &&
            Math.abs(c.getBoundingClientRect().width * devicePixelRatio - plan.width) < 1
          );
        });
        // The picture's box in the view's shot, in device pixels (WebKit's
        // shot of an element leaves out the canvas's top rows).
        const box = await page.$eval("#screen", (c) => c.getBoundingClientRect().toJSON());
        const shot = h.readPng(Buffer.from(await page.screenshot()));
        const [X, Y, W, H] = [box.x, box.y, box.width, box.height].map((v) => Math.round(v * scale));
        let bad = 0;
        for (let y = 0; y < 480; ++y) {
          for (let x = 0; x < 640; ++x) {
            const sx = X + Math.floor(((x + 0.5) * W) / 640),
              sy = Y + Math.floor(((y + 0.5) * H) / 480);
            const i = (sy * shot.width + sx) * 3;
            const c = (shot.rgb[i] << 16) | (shot.rgb[i + 1] << 8) | shot.rgb[i + 2];
            if (c !== h.kPalette[want[y * 640 + x]]) ++bad;
          }
        }
        assert.equal(bad, 0, `${width} x ${height} at ${scale}: ${W} x ${H} device pixels`);
        assert.ok(W >= 640 && H >= 480, `${width} x ${height}: no row or column dropped`);
      }
      assert.deepEqual(errors, []);
    }));
}
