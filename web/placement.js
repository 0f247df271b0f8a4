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

// The picture's box before the program can plan: as large as fits with the
// picture's sides kept.
export function roughBox(width, height, aspect) {
  return { width: Math.min(width, height * aspect), height: Math.min(width / aspect, height) };
}
