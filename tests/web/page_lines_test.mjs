// The page's own lines beside the picture: readable (4.5:1 or more on black)
// at every size, the room's link whole on a phone held either way, a
// warning where the browser says it does not promise to keep the answers (a
// private window), and no word of answers kept where it keeps none.
import assert from "node:assert/strict";
import test from "node:test";

import * as h from "./harness.mjs";

const opt = h.options();

// WCAG's contrast of every visible text line of the footer, against the
// first background behind it that is not transparent; and the room link's
// line boxes, which must lie inside the footer and the screen.
function footerLines() {
  const lum = (c) => {
    const [r, g, b] = c
      .match(/[\d.]+/g)
      .slice(0, 3)
      .map((v) => {
        const s = v / 255;
        return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const background = (e) => {
    for (; e; e = e.parentElement) {
      const c = getComputedStyle(e).backgroundColor;
      if (!/^rgba\(.*, 0\)$|transparent/.test(c)) return c;
    }
    return "rgb(255, 255, 255)";
  };
  const side = document.getElementById("side");
  const lines = [];
  for (const e of side.querySelectorAll("span, a")) {
    if (e.getClientRects().length === 0 || e.textContent.trim() === "") continue;
    const [hi, lo] = [lum(getComputedStyle(e).color), lum(background(e))].sort((x, y) => y - x);
    lines.push({ id: e.id, contrast: (hi + 0.05) / (lo + 0.05) });
  }
  const frame = side.getBoundingClientRect();
  const link = document.getElementById("room-link");
  return {
    lines,
    overflow: side.scrollWidth - side.clientWidth,
    beside: document.body.classList.contains("beside"),
    link: link && Array.from(link.getClientRects(), (r) => r.toJSON()),
    frame: frame.toJSON(),
    width: document.documentElement.clientWidth,
  };
}

const kRoom = "abcdefghijklmnopqrstuvwxyz";

for (const which of h.kBrowsers) {
  test(`${which}: the footer's lines are readable and the room's link whole at every size`, () =>
    h.withBrowser(opt, which, `lines-${which}`, async ({ browser, url }) => {
      const page = await browser.newPage({ type: "window" });
      // A phone held upright and on its side (the footer then in a column
      // beside the picture), a small phone, a desktop. WebKitGTK has no touch
      // and no phone's viewport: there a desktop and a small window.
      const touch = which !== "webkit";
      const phone = touch ? { isMobile: which === "chromium", hasTouch: true } : {};
      const sizes = touch
        ? [
            [390, 844, false],
            [844, 390, true],
            [360, 640, false],
            [1280, 1000, null],
          ]
        : [
            [1280, 1000, null],
            [640, 480, null],
          ];
      await page.setViewport({ width: sizes[0][0], height: sizes[0][1], ...phone });
      await page.goto(`${url}?seed=1#huone=${kRoom}`);
      await page.waitForFunction(() => window.visamestari && window.visamestari.firstFrameAt !== undefined);
      if (touch) {
        // A touch: Firefox shows the key bar only then.
        const box = await (await page.$("#screen")).boundingBox();
        await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
        await page.waitForFunction(() => document.getElementById("keybar").offsetHeight > 0);
      }
      for (const [width, height, beside] of sizes) {
        await page.setViewport({ width, height, ...phone });
        await page.waitForFunction(
          (w, b) => innerWidth === w && (b === null || document.body.classList.contains("beside") === b),
          { timeout: 10000 },
          width,
          beside,
        );
        const got = await page.evaluate(footerLines);
        const at = `${width} x ${height}`;
        assert.ok(
          got.lines.some((l) => l.id === "room-link"),
          `${at}: the link shows`,
        );
        for (const l of got.lines)
          assert.ok(l.contrast >= 4.5, `${at}: ${l.id || "a line"} at ${l.contrast.toFixed(2)}:1`);
        assert.ok(got.overflow <= 0, `${at}: nothing runs out of the footer (${got.overflow} px)`);
        for (const r of got.link) {
          assert.ok(
            r.left >= got.frame.left - 0.5 && r.right <= got.frame.right + 0.5 && r.right <= got.width + 0.5,
            `${at}: the link's line ${JSON.stringify(r)} inside ${JSON.stringify(got.frame)}`,
          );
        }
      }
    }));
}

// What the browser answers when asked to keep the storage, and the footer's
// line once the page has its answer.
async function storageLine(page) {
  await page.waitForFunction(() => window.visamestari && window.visamestari.storageKept !== undefined, {
    timeout: 10000,
  });
  return page.evaluate(() => ({
    kept: window.visamestari.storageKept,
    warning: document.getElementById("note").classList.contains("warning"),
    text: document.getElementById("note").textContent,
  }));
}

test("chromium: a browser that does not promise to keep the answers is warned of, one that does is not", () =>
  h.withBrowser(opt, "chromium", "private-chromium", async ({ browser, url }) => {
    // A fresh profile: Chromium promises nothing to a site it does not know.
    const { page } = await h.openGame(browser, url);
    const line = await storageLine(page);
    assert.equal(line.kept, false);
    assert.ok(line.warning, JSON.stringify(line));
    assert.match(line.text, /eikä se lupaa säilyttää niitä: yksityisessä ikkunassa ne katoavat/);
    // In English too.
    const english = await browser.newPage({ type: "window" });
    await english.goto(`${url}?seed=1&kieli=en`);
    assert.match(
      (await storageLine(english)).text,
      /^The answers are kept only in this browser, which does not promise/,
    );
    // A browser that promises: the plain line.
    const kept = await browser.newPage({ type: "window" });
    await kept.evaluateOnNewDocument(() => {
      StorageManager.prototype.persisted = () => Promise.resolve(true);
    });
    await kept.goto(`${url}?seed=1`);
    assert.deepEqual(await storageLine(kept), {
      kept: true,
      warning: false,
      text: "Vastaukset säilyvät vain tässä selaimessa.",
    });
  }));

test("firefox: a private window warns that its answers vanish with it", async () => {
  const { browser, close } = await h.launch(opt.modules, "firefox", {
    firefoxPrefs: { "browser.privatebrowsing.autostart": true },
  });
  const server = await h.serve(opt.site);
  try {
    const { page } = await h.openGame(browser, server.url);
    const line = await storageLine(page);
    assert.deepEqual([line.kept, line.warning], [false, true], JSON.stringify(line));
    assert.match(line.text, /yksityisessä ikkunassa ne katoavat, kun ikkuna suljetaan/);
  } finally {
    try {
      await close();
    } finally {
      await server.close();
    }
  }
});
