// What the room tests share: Apache httpd started from the shipped
// configuration with the page on the same origin as its rooms, and surveys
// of one-character answers typed into the page in one batch of keys (the
// game queues them), without a look at the screen.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import * as h from "./harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const kFixture = path.join(here, "..", "room", "httpd-fixture");
const kConf = path.join(here, "..", "..", "deploy", "apache");

// Runs the server fixture's `command` ("start", "restart", "graceful-stop",
// "stop") for the server in `dir`; a start copies the page of `site`, and
// takes request bodies up to `limit` bytes when given.
export function roomServer(command, dir, site, limit) {
  const r = spawnSync("bash", [kFixture, command, dir, kConf, ...(limit ? [String(limit)] : [])], {
    env: { ...process.env, VISAMESTARI_SITE_FILES: site || "" },
    encoding: "utf8",
  });
  assert.equal(r.status, 0, `httpd-fixture ${command}: ${r.stderr}`);
  return command === "start" ? `http://127.0.0.1:${fs.readFileSync(path.join(dir, "port"), "utf8").trim()}` : null;
}

// Runs `body({ browser, origin, serverDir })` with a room server of its own
// (in a scratch folder named by `tag`, taking files up to `limit` bytes when
// given) and the browser `which`: both are stopped, and the folder removed,
// at its end.
export async function withRoomServer(opt, which, tag, body, limit) {
  const dir = h.tempDir(tag);
  const serverDir = path.join(dir, "httpd");
  const origin = roomServer("start", serverDir, opt.site, limit);
  try {
    const { browser, close } = await h.launch(opt.modules, which);
    try {
      await body({ browser, origin, serverDir });
    } finally {
      await close();
    }
  } finally {
    roomServer("stop", serverDir);
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The room's answer file as the server holds it now ("" when there is none).
export async function roomFile(origin, code) {
  const r = await fetch(`${origin}/huoneet/${code}/vastot.dat`, { cache: "no-store" });
  if (r.status === 404) return "";
  assert.equal(r.status, 200, `GET of room ${code}`);
  return Buffer.from(await r.arrayBuffer()).toString("latin1");
}

// How many records of `file` carry `mark` as their answer 2.
export function marked(file, mark) {
  const lines = file.split("\r\n");
  let n = 0;
  for (let i = 1; i < lines.length; i += 100) n += lines[i] === mark ? 1 : 0;
  return n;
}

// Enter from wherever the game is (the intro, the menu, an analysis) until
// a survey is under way.
export async function enterSurvey(page) {
  await page.waitForFunction(
    () => {
      if (!visamestari.surveyUnderWay) visamestari.key("Enter");
      return visamestari.surveyUnderWay === true;
    },
    { polling: 200, timeout: 60000 },
  );
}

// Plays one survey from wherever the game is (the intro, the menu, an
// analysis): every answer in one batch once a survey is under way: `name`,
// `mark`, and "x" for the other 98. Resolves once the last answer is in, as
// the save begins.
export async function playSurvey(page, name, mark) {
  await enterSurvey(page);
  await page.evaluate(
    (name, mark) => {
      const keys = [...name, "Enter", ...mark, "Enter"];
      for (let q = 3; q <= 100; ++q) keys.push("x", "Enter");
      keys.forEach(visamestari.key);
    },
    name,
    mark,
  );
  await page.waitForFunction(() => visamestari.surveyUnderWay === false, { polling: 20, timeout: 120000 });
}

// From the analysis of a survey just played, a key once it asks for one,
// and then the main menu.
export function pastTheAnalysis(page) {
  return page.waitForFunction(
    () => {
      const rows = Array.from(document.querySelectorAll("#screen-text > div"), (d) => d.textContent).join("\n");
      if (/Paina T/.test(rows)) visamestari.key("Enter");
      return /Valitse:/.test(rows);
    },
    { polling: 200, timeout: 60000 },
  );
}

// Waits until the room holds `mark`; resolves to the milliseconds it took.
export async function waitForMark(origin, code, mark, timeoutMs = 30000) {
  const start = Date.now();
  for (;;) {
    if (marked(await roomFile(origin, code), mark) > 0) return Date.now() - start;
    assert.ok(Date.now() - start < timeoutMs, `${mark} did not reach room ${code}`);
    await new Promise((r) => setTimeout(r, 10));
  }
}

// Opens the page at `url` in a new tab of `context` and waits for its first
// picture; the errors it logs are collected, except what the browser logs
// on its own of a room's answers: the 404 of a file that does not exist yet,
// the 423 of a lock that another player holds.
export async function openRoomPage(context, url) {
  // A window of its own: a tab behind others has its timers slowed.
  const page = await context.newPage({ type: "window" });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error" && !/status of (404|423)\b/.test(m.text())) errors.push(m.text());
  });
  await page.goto(url);
  await page.waitForFunction(() => visamestari.firstFrameAt !== undefined, { polling: 50, timeout: 60000 });
  return { page, errors };
}

// Waits until `condition` (called with `arg`) holds in the page that `page`
// shows, also across the loads of a new page: asked from here every 50 ms,
// up to `timeoutMs`.
export async function waitAcrossLoads(page, condition, timeoutMs, arg) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    try {
      if (await page.evaluate(condition, arg)) return;
    } catch {} // the page was being replaced
    if (Date.now() > until) throw new Error(`not seen within ${timeoutMs} ms: ${condition}`);
    await new Promise((next) => setTimeout(next, 50));
  }
}

// Makes a room with the page's "Uusi huone" and waits for the room's page
// that its link loads, with its first picture and an element that matches
// `shown`; resolves to that page's address. The wait asks each page it
// finds, as a wait put into the page before the reload can be lost with it.
export async function newRoom(page, shown) {
  await page.click("#new-room");
  await waitAcrossLoads(
    page,
    (shown) =>
      /#huone=/.test(location.hash) &&
      window.visamestari &&
      visamestari.firstFrameAt !== undefined &&
      document.querySelector(shown) !== null,
    60000,
    shown,
  );
  return page.evaluate(() => location.href);
}

// The page's clock, from which roomRequestsSince counts.
export function pageNow(page) {
  return page.evaluate(() => {
    performance.setResourceTimingBufferSize(100000);
    return performance.now();
  });
}

// How long the room's requests of the page between the page times `from`
// and `to` took, from the first one's start to the last one's end (a save:
// its lock, read, write and release, with the tries of a lock that others
// held); null when there were none.
export function roomRequestsBetween(page, from, to) {
  return page.evaluate(
    (from, to) => {
      const e = performance
        .getEntriesByType("resource")
        .filter((x) => x.name.includes("/huoneet/") && x.startTime >= from && x.startTime < to);
      if (e.length === 0) return null;
      return Math.max(...e.map((x) => x.responseEnd)) - Math.min(...e.map((x) => x.startTime));
    },
    from,
    to,
  );
}
