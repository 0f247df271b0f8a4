// The size of a room's QR code on the page, and its modules' edges.
import assert from "node:assert/strict";
import test from "node:test";

import { codeSide, kLeastCodeSide, moduleEdges } from "../../../web/room_share.js";

test("the whole width on an upright phone, a large share of the view elsewhere", () => {
  const cases = [
    // An upright phone: its whole width.
    [360, 640, 360],
    [390, 844, 390],
    [599.5, 900, 599],
    // A phone on its side, a desktop, a small window: three fifths of the
    // shorter side, never under the least a phone scans from across a room.
    [844, 390, 234],
    [1280, 800, 480],
    [1920, 1080, 640],
    [800, 300, kLeastCodeSide],
    [3840, 2160, 640],
  ];
  for (const [w, h, side] of cases) assert.equal(codeSide(w, h), side, `${w} x ${h}`);
});

test("modules take whole pixels, the whole side, none more than one wider than another", () => {
  for (const [count, pixels] of [
    [41, 390],
    [41, 1170],
    [33, 200],
    [45, 45],
    [57, 1920],
  ]) {
    const edges = moduleEdges(count, pixels);
    assert.equal(edges.length, count + 1);
    assert.equal(edges[0], 0);
    assert.equal(edges[count], pixels);
    const widths = edges.slice(1).map((e, i) => e - edges[i]);
    assert.ok(widths.every(Number.isInteger), `${count} in ${pixels}`);
    assert.ok(Math.max(...widths) - Math.min(...widths) <= 1, `${count} in ${pixels}: ${widths}`);
  }
});
