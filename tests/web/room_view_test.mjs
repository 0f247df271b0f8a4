// A view of a room open in a tab of the page, on the site's own server, while
// another player saves into the room: the chooser counts the new survey
// within seconds without a key, its looks at the room are 304s at most every
// two seconds (the server's log), and a hidden tab looks no more until it is
// shown again.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import test from "node:test";

import * as h from "./harness.mjs";
import * as r from "./room_pages.mjs";

const opt = h.options();
const kLookSeconds = 2;

// A record of the game's answer file: the name, then answers 2 to 100.
const record = (name) => [name, ...Array.from({ length: 99 }, (_, i) => `vastaus ${i + 2}`)].join("\r\n") + "\r\n";

// The server's log lines ("METHOD PATH STATUS BYTES") of `file` from byte
// `from` on.
function requestsOf(serverDir, file, from) {
  const log = fs.readFileSync(path.join(serverDir, "logs", "access.log"), "latin1").slice(from);
  return log
    .split("\n")
    .slice(0, -1)
    .filter((line) => line.split(" ")[1] === file);
}
const logSize = (serverDir) => fs.statSync(path.join(serverDir, "logs", "access.log")).size;

async function until(condition, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  while (!(await condition())) {
    assert.ok(Date.now() < end, `not within ${timeoutMs} ms: ${what}`);
    await new Promise((next) => setTimeout(next, 50));
  }
}

// The page's own word of whether it is seen, as a browser gives it when the
// tab goes behind another or comes back.
const showPage = (page, shown) =>
  page.evaluate((shown) => {
    Object.defineProperty(document, "visibilityState", {
      configurable: true,
      get: () => (shown ? "visible" : "hidden"),
    });
    document.dispatchEvent(new Event("visibilitychange"));
  }, shown);

for (const which of h.kBrowsers) {
  test(`a view of a room shows another player's survey in ${which}`, () =>
    r.withRoomServer(opt, which, `room-view-${which}`, async ({ browser, origin, serverDir }) => {
      const code = `katsottu-${which}`;
      const room = `${origin}/huoneet/${code}/`;
      const file = `/huoneet/${code}/vastot.dat`;
      assert.equal((await fetch(room, { method: "MKCOL" })).status, 201);
      const put = (bytes) =>
        fetch(`${origin}${file}`, { method: "PUT", body: Buffer.from(bytes, "latin1") }).then((x) => x.status);
      assert.equal(await put(record("p1") + "\r\n"), 201);

      const dir = h.tempDir(`room-view-${which}-replay`);
      const intro = h.replay(path.resolve(opt.replay), dir, h.kIntroScript);
      const { page, errors } = await r.openRoomPage(browser, `${origin}/?seed=1#huone=${code}`);
      const note = () => page.evaluate(() => document.querySelector("#screen-text > p")?.textContent ?? "");
      await h.throughIntro(page, intro);
      await h.press(page, "2");
      await h.press(page, "Enter");
      await until(async () => (await note()) === "pelaaja 1 / 1", 20000, "the chooser");

      // While nothing changes, each look is a 304, two seconds apart.
      let from = logSize(serverDir);
      let since = Date.now();
      await until(() => requestsOf(serverDir, file, from).length >= 3, 30000, "three looks");
      const seconds = (Date.now() - since) / 1000;
      const looks = requestsOf(serverDir, file, from);
      assert.ok(looks.length <= seconds / kLookSeconds + 1, `${looks.length} looks in ${seconds} s`);
      for (const line of looks) assert.equal(line, `GET ${file} 304 0`);
      console.log(`${which}: ${looks.length} looks in ${seconds.toFixed(1)} s while the room did not change`);

      // Another player's survey: counted without a key, the first player
      // still shown.
      assert.equal(await put(record("p1") + record("p2") + "\r\n"), 204);
      since = Date.now();
      await until(async () => (await note()) === "pelaaja 1 / 2", 10000, "the second player counted");
      console.log(`${which}: the other player's survey counted ${Date.now() - since} ms after its save`);
      await h.press(page, "ArrowRight");
      await until(async () => (await note()) === "pelaaja 2 / 2", 10000, "the second player");

      // Hidden, the tab looks no more; shown again, at once.
      await showPage(page, false);
      from = logSize(serverDir);
      await new Promise((done) => setTimeout(done, 2.5 * kLookSeconds * 1000));
      assert.deepEqual(requestsOf(serverDir, file, from), [], "looks from a hidden tab");
      since = Date.now();
      await showPage(page, true);
      await until(() => requestsOf(serverDir, file, from).length > 0, 10000, "a look once shown");
      console.log(`${which}: shown again, the tab looked after ${Date.now() - since} ms`);

      // Out of the view no look goes out.
      await h.press(page, "Escape");
      await until(async () => (await note()) === "", 10000, "the menu");
      await new Promise((done) => setTimeout(done, 500));
      from = logSize(serverDir);
      await new Promise((done) => setTimeout(done, 2.5 * kLookSeconds * 1000));
      assert.deepEqual(requestsOf(serverDir, file, from), [], "looks from the menu");
      assert.deepEqual(errors, []);
      fs.rmSync(dir, { recursive: true, force: true });
    }));
}
