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
  // The browser's last step filters linearly over half a pixel of the
  // enlarged picture: enlarged enough, that stays away from the middle of
  // every picture pixel, which keeps its exact colour.
  const ratio = shown.width / limits.width;
  const factor =
    shown.linear && ratio > 1
      ? Math.min(limits.largestPrescale, Math.max(shown.prescale, Math.floor(ratio / (ratio - 1)) + 1))
      : shown.prescale;
  // On whole device pixels, so that the browser shifts nothing by a part of
  // one.
  const portrait = width < height;
  const stageHeight = portrait ? shown.height : Math.max(shown.height, Math.floor(height * dpr));
  return {
    plan: shown,
    factor,
    stageHeight: stageHeight / dpr,
    left: shown.x / dpr,
    top: (portrait ? 0 : shown.y) / dpr,
    width: shown.width / dpr,
    height: shown.height / dpr,
    smooth: shown.linear,
  };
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
