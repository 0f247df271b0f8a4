// A room's link to pass on across a room: the size of its QR code on the
// screen, and where each module's edges fall in the canvas's pixels.

// The least side, in CSS pixels, that a phone scans from a few metres away.
export const kLeastCodeSide = 200;
// Narrower than this, a view is a phone's held upright.
export const kPhoneWidth = 600;

// The code's side in CSS pixels, quiet zone included, for a view of `width`
// x `height`: the whole width on a phone held upright; elsewhere three
// fifths of the view's shorter side, at least kLeastCodeSide and at most 640.
export function codeSide(width, height) {
  if (width < kPhoneWidth) return Math.max(1, Math.floor(width));
  return Math.min(640, Math.max(kLeastCodeSide, Math.floor(Math.min(width, height) * 0.6)));
}

// The `count` + 1 edges of `count` modules across `pixels` device pixels:
// whole pixels, from 0 to `pixels`, no module more than one pixel wider than
// another, so the code is drawn sharp at any size without the browser's
// smoothing.
export function moduleEdges(count, pixels) {
  return Array.from({ length: count + 1 }, (_, i) => Math.round((i * pixels) / count));
}
