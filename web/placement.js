// Where the enlarged picture goes on the page, from the area the page's bars
// leave and the program's plan for device pixels (bridge.js's plan()).

// For an area of `width` x `height` CSS pixels in a view `view` high, at
// `dpr` device pixels each: `plan(w, h)` is the program's placement, `limits`
// its picture's size and largest enlargement. The result: the plan shown,
// the whole factor of the enlarged canvas, and the stage's and picture's box
// in CSS pixels.
export function placePicture({ width, height, view, dpr, plan, limits }) {
  let shown = plan(Math.floor(width * dpr), Math.floor(height * dpr));
  if (shown.width < limits.width) {
    // Below its own size the picture would lose rows: the bars go below it
    // instead, where the page scrolls to them.
    const whole = plan(Math.floor(width * dpr), Math.floor(view * dpr));
    if (whole.width >= limits.width) shown = whole;
  }
  // Chromium and WebKit lay a page out in 64ths of a CSS pixel: at a device
  // pixel ratio that is not whole, a box of any number of device pixels
  // falls a part of one short, and the browser's filtering then mixes the
  // middles of some rows and columns. Only boxes of whole steps of device
  // pixels (5 at 1.25, 3 at 1.5) are placed exactly: the picture takes the
  // largest such box of its sides in the planned one, centred there.
  const step = layoutStep(dpr);
  let placed = shown;
  if (step > 1) {
    const inSteps = (v) => Math.floor(v / step) * step;
    const h = inSteps(shown.height);
    const w = Math.min(inSteps(shown.width), Math.round((h * limits.width) / limits.height / step) * step);
    placed = {
      ...shown,
      x: Math.round((shown.x + (shown.width - w) / 2) / step) * step,
      y: Math.round((shown.y + (shown.height - h) / 2) / step) * step,
      width: w,
      height: h,
      linear: shown.linear || w !== shown.width || h !== shown.height,
    };
  }
  // The browser's last step filters linearly over half a pixel of the
  // enlarged picture: enlarged enough, that stays away from the middle of
  // every picture pixel, which keeps its exact colour.
  const ratio = placed.width / limits.width;
  const factor =
    placed.linear && ratio > 1
      ? Math.min(limits.largestPrescale, Math.max(placed.prescale, Math.floor(ratio / (ratio - 1)) + 1))
      : placed.prescale;
  // On whole device pixels, so that the browser shifts nothing by a part of
  // one.
  const portrait = width < height;
  const stageHeight = portrait ? placed.height : Math.max(placed.height, Math.floor(height * dpr));
  return {
    plan: placed,
    factor,
    stageHeight: stageHeight / dpr,
    left: placed.x / dpr,
    top: (portrait ? 0 : placed.y) / dpr,
    width: placed.width / dpr,
    height: placed.height / dpr,
    smooth: placed.linear,
  };
}

// The fewest device pixels that make a whole number of 64ths of a CSS pixel
// at `dpr` device pixels each: 1 at a whole ratio, 5 at 1.25, 3 at 1.5; 1
// where it would take more than 8 (the picture is then placed as planned).
export function layoutStep(dpr) {
  for (let step = 1; step <= 8; ++step) {
    const units = (step * 64) / dpr;
    if (Math.abs(units - Math.round(units)) < 1e-6) return step;
  }
  return 1;
}

// On a touch screen held upright, what the page's bars leave the picture of
// the view's height, all in CSS pixels: the reading strip (`strip` high: the
// screen's text in letters that can be read) shows while a line is typed,
// wherever the picture's text rows would be lower than `legible`; the footer
// (`side` high) gives up its place before the picture would be narrower than
// the page (`width`). The key bar (`keybar` high) always keeps its own.
export function touchBars({ width, view, keybar, side, strip, limits, typing, legible }) {
  const full = (width * limits.height) / limits.width;
  const reading = typing && Math.min(full, view - keybar) / limits.rows < legible;
  const left = view - keybar - (reading ? strip : 0);
  const footer = left - side >= full;
  return { reading, footer, height: Math.max(1, left - (footer ? side : 0)) };
}

// The picture's pixel under the point (x, y) of the page, for the picture
// shown in `box` (a DOMRect), whose size is `limits`' width and height.
export function pictureSpot(x, y, box, limits) {
  return {
    x: Math.floor(((x - box.left) / box.width) * limits.width),
    y: Math.floor(((y - box.top) / box.height) * limits.height),
  };
}

// The picture's box before the program can plan: as large as fits with the
// picture's sides kept.
export function roughBox(width, height, aspect) {
  return { width: Math.min(width, height * aspect), height: Math.min(width / aspect, height) };
}
