// Where the page puts the enlarged picture, from the program's plan.
import assert from "node:assert/strict";
import test from "node:test";

import { layoutStep, pictureSpot, placePicture, roughBox, touchBars } from "../../../web/placement.js";

// Limits unlike the game's own picture, so that no size can be fixed.
const limits = { width: 200, height: 100, largestPrescale: 5 };
// The game's own, where a case needs its sides.
const game = { width: 640, height: 480, largestPrescale: 8 };

// A program whose plan for each area asked is given by `plans` ("WxH" to a
// plan), which records the areas asked.
function planner(plans) {
  const asked = [];
  const plan = (w, h) => {
    asked.push(`${w}x${h}`);
    return plans[`${w}x${h}`];
  };
  return { plan, asked };
}

const plan = (x, y, width, height, prescale, linear) => ({ x, y, width, height, prescale, linear });

test("the plan's box is laid out in CSS pixels, in device pixels as the program planned", () => {
  const cases = [
    // A landscape area at 2 device pixels a CSS pixel: the stage keeps the
    // whole height, the picture its place in it.
    {
      area: { width: 300, height: 150, view: 200, dpr: 2 },
      plans: { "600x300": plan(0, 50, 600, 300, 3, false) },
      asked: ["600x300"],
      box: { factor: 3, stageHeight: 150, left: 0, top: 25, width: 300, height: 150, smooth: false },
    },
    // Portrait: the picture at the top, the stage as high as the picture.
    {
      area: { width: 250, height: 400, view: 500, dpr: 1 },
      plans: { "250x400": plan(25, 150, 200, 100, 1, false) },
      asked: ["250x400"],
      box: { factor: 1, stageHeight: 100, left: 25, top: 0, width: 200, height: 100, smooth: false },
    },
    // A part of a device pixel is left out of the area asked; at 1.5 the
    // picture takes whole steps of 3 device pixels, centred in the plan.
    {
      area: { width: 333.7, height: 222.4, view: 300, dpr: 1.5 },
      plans: { "500x333": plan(0, 0, 500, 250, 2, true) },
      asked: ["500x333"],
      shown: plan(0, 0, 498, 249, 2, true),
      box: { factor: 2, stageHeight: 222, left: 0, top: 0, width: 332, height: 166, smooth: true },
    },
    // 1366 x 768 at 1.25, with a footer: the planned 857 x 643 is no whole
    // number of 64ths of a CSS pixel; 855 x 640 from (255, 0) is, and is
    // smoothed though planned as it was.
    {
      area: { width: 1092.8, height: 514.4, view: 614.4, dpr: 1.25 },
      plans: { "1366x643": plan(254, 0, 857, 643, 1, false) },
      asked: ["1366x643"],
      shown: plan(255, 0, 855, 640, 1, true),
      sides: game,
      box: { factor: 4, stageHeight: 514.4, left: 204, top: 0, width: 684, height: 512, smooth: true },
    },
  ];
  for (const { area, plans, asked, shown, sides, box } of cases) {
    const p = planner(plans);
    const got = placePicture({ ...area, plan: p.plan, limits: sides || limits });
    assert.deepEqual(p.asked, asked);
    const { plan: placed, ...rest } = got;
    assert.deepEqual(placed, shown || plans[asked.at(-1)]);
    assert.deepEqual(rest, box, JSON.stringify(area));
  }
});

test("boxes in whole 64ths of a CSS pixel: the step of device pixels at each ratio", () => {
  const cases = [
    [1, 1],
    [2, 1],
    [3, 3],
    [1.25, 5],
    [1.5, 3],
    [1.75, 7],
    [4 / 3, 1],
    [2.5, 5],
    [1.1, 1], // 11 device pixels: more than the picture should move
  ];
  for (const [dpr, step] of cases) assert.equal(layoutStep(dpr), step, `at ${dpr}`);
});

test("below the picture's own size the bars go below it, if the whole view then holds it", () => {
  const small = plan(0, 0, 160, 80, 1, true);
  const whole = plan(0, 0, 200, 100, 1, false);
  const area = { width: 200, height: 80, view: 140, dpr: 1 };
  const fits = planner({ "200x80": small, "200x140": whole });
  assert.equal(placePicture({ ...area, plan: fits.plan, limits }).plan, whole);
  assert.deepEqual(fits.asked, ["200x80", "200x140"]);
  // A view that holds no more: the picture shrinks after all.
  const tight = planner({ "200x80": small, "200x140": plan(0, 0, 180, 90, 1, true) });
  assert.equal(placePicture({ ...area, plan: tight.plan, limits }).plan, small);
});

test("a smoothed picture is enlarged enough that no pixel's middle is mixed", () => {
  // The canvas factor keeps the half pixel that the browser's last step
  // mixes away from every pixel's middle: at least ratio / (ratio - 1).
  const cases = [
    // planned width, prescale, linear, factor
    [400, 2, false, 2], // a whole multiple, drawn as it is
    [300, 1, true, 4], // 1.5 times: 1.5 / 0.5 = 3, and one more
    [250, 1, true, 5], // 1.25 times: 5 + 1, at most the largest
    [201, 1, true, 5], // just above the picture's size: the largest
    [900, 4, true, 4], // 4.5 times: 1.28, below the program's own prescale
    [150, 1, true, 1], // smaller than the picture: nothing to keep apart
  ];
  for (const [width, prescale, linear, factor] of cases) {
    const p = planner({ "1000x1000": plan(0, 0, width, width / 2, prescale, linear) });
    const area = { width: 1000, height: 1000, view: 1000, dpr: 1 };
    // A picture below its own size is planned again for the whole view,
    // which is the same area here.
    assert.equal(placePicture({ ...area, plan: p.plan, limits }).factor, factor, `width ${width}`);
  }
});

test("before the program plans, the picture's box keeps its sides", () => {
  assert.deepEqual(roughBox(400, 100, 2), { width: 200, height: 100 });
  assert.deepEqual(roughBox(100, 400, 2), { width: 100, height: 50 });
});

test("a point of the page is the picture's pixel under it, whatever the picture's size", () => {
  // The picture of 200 x 100 pixels shown at twice its size, from (10, 20).
  const box = { left: 10, top: 20, width: 400, height: 200 };
  const cases = [
    [10, 20, 0, 0],
    [11.9, 21.9, 0, 0],
    [12, 22, 1, 1],
    [409.9, 219.9, 199, 99],
    [210, 120, 100, 50],
    // Outside the picture: pixels outside it, which no screen's tap holds.
    [9, 20, -1, 0],
    [410, 220, 200, 100],
  ];
  for (const [x, y, px, py] of cases) assert.deepEqual(pictureSpot(x, y, box, limits), { x: px, y: py }, `${x},${y}`);
});

test("on a phone the strip shows while typing where rows are small, and the footer gives up its place first", () => {
  // A picture of 200 x 100 in 10 rows; a page 400 wide, where the whole
  // width makes the picture 200 high and its rows 20.
  const page = { width: 400, keybar: 50, side: 100, strip: 60, limits: { width: 200, height: 100, rows: 10 } };
  const cases = [
    // view, typing, legible: strip, footer, the picture's height
    [600, true, 16, false, true, 450], // rows of 20: no strip; room for all
    [600, true, 24, true, true, 390], // rows of 20 are too small for 24
    [600, false, 24, false, true, 450], // nothing typed: no strip
    [400, true, 24, true, false, 290], // the footer would leave 190: it goes
    [360, true, 24, true, false, 250], // the picture shrinks last
    [350, false, 24, false, true, 200], // 200 left beside the footer: it stays
    [100, true, 24, true, false, 1], // no room at all: a picture of 1
  ];
  for (const [view, typing, legible, reading, footer, height] of cases) {
    assert.deepEqual(
      touchBars({ ...page, view, typing, legible }),
      { reading, footer, height },
      `view ${view}, typing ${typing}, legible ${legible}`,
    );
  }
});
