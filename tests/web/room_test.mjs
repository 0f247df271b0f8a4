// A room from the page, on the site's own server (Apache httpd from the
// shipped configuration, page and rooms on one origin): "Uusi huone" makes
// one and shows its link, the link joins it, the page says before the first
// survey that the room reads every answer, and a survey that cannot reach
// the server waits in the browser's storage until the next start; a full
// room says so beside the picture, also once the analysis is left, and so
// does a room that another member emptied.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import test from "node:test";

import * as h from "./harness.mjs";
import * as r from "./room_pages.mjs";

const opt = h.options();

for (const which of h.kBrowsers) {
  test(`a room from the page in ${which}`, () =>
    r.withRoomServer(opt, which, `room-${which}`, async ({ browser, origin, serverDir }) => {
      // Without a room the page speaks of this browser alone.
      const { page, errors } = await r.openRoomPage(browser, `${origin}/?seed=1`);
      const texts = () =>
        page.evaluate(() => ({
          privacy: document.getElementById("privacy").textContent,
          room: document.getElementById("privacy").dataset.room,
          link: document.getElementById("room-link")?.textContent ?? null,
          outbox: document.getElementById("outbox").hidden ? "" : document.getElementById("outbox").textContent,
        }));
      let seen = await texts();
      assert.notEqual(seen.privacy, seen.room);
      assert.equal(seen.link, null);

      // The new room's link loads the page again, with the link to share.
      const code = new URL(await r.newRoom(page, "#room-link")).hash.replace("#huone=", "");
      assert.match(code, /^[a-z2-7]{26}$/, "128 bits in base32");
      assert.ok(fs.statSync(path.join(serverDir, "rooms", code)).isDirectory(), "the room's folder");
      seen = await texts();
      assert.equal(seen.link, `${origin}/?seed=1#huone=${code}`, "the link to share");
      assert.equal(seen.privacy, seen.room, "before the first survey: everyone in the room reads it");

      // The link joins the room in another tab; its survey goes to the server.
      const joined = await r.openRoomPage(browser, seen.link);
      assert.equal(await joined.page.evaluate(() => document.getElementById("privacy").textContent), seen.room);
      await r.playSurvey(joined.page, "liittyi", "yhdessa");
      const saveMs = await r.waitForMark(origin, code, "yhdessa");
      console.log(`${which}: a survey reached the room ${saveMs} ms after its last answer`);
      // An upload in the room is offered to the room, not to this browser;
      // cancelled, it leaves the room's file as it was.
      const before = await r.roomFile(origin, code);
      const upload = path.join(serverDir, "upload.dat");
      fs.writeFileSync(upload, Buffer.from(before, "latin1"));
      await (await joined.page.$("#upload-file")).uploadFile(upload);
      await joined.page.waitForFunction(() => !document.getElementById("offer").hidden, { polling: 50 });
      assert.match(
        await joined.page.$eval("#offer-text", (e) => e.textContent),
        /^upload\.dat: 1 pelaajan vastaukset\. Lisätäänkö ne huoneeseen tallennettujen perään/,
      );
      await joined.page.click("#offer-cancel");
      assert.equal(await r.roomFile(origin, code), before);
      // Put in place instead, under the room's lock: the room holds the
      // uploaded file, whose one player's answers replaced the one before.
      const other = before.replaceAll("yhdessa", "korvasi");
      fs.writeFileSync(upload, Buffer.from(other, "latin1"));
      await (await joined.page.$("#upload-file")).uploadFile(upload);
      await joined.page.waitForFunction(() => !document.getElementById("offer").hidden, { polling: 50 });
      await joined.page.click("#offer-replace");
      assert.match(
        await h.statusAfter(joined.page, "", 30000),
        /^upload\.dat: 1 pelaajan vastaukset tallennettu huoneeseen\. Ne korvasivat aiemmin tallennetut 1 pelaajan/,
      );
      assert.equal(await r.roomFile(origin, code), other, "the room's file is the one put in place");
      fs.writeFileSync(upload, Buffer.from(before, "latin1"));
      await (await joined.page.$("#upload-file")).uploadFile(upload);
      await joined.page.waitForFunction(() => !document.getElementById("offer").hidden, { polling: 50 });
      await joined.page.click("#offer-replace");
      // Its line comes once the room's lock is released: a tab closed
      // before that would leave the lock to the next save.
      assert.match(await h.statusAfter(joined.page, "", 30000), /tallennettu huoneeseen/);
      assert.equal(await r.roomFile(origin, code), before, "and back as it was");
      await joined.page.close();

      // The server stops: the survey waits in the outbox, and the page says so.
      r.roomServer("graceful-stop", serverDir);
      await r.playSurvey(page, "odotti", "odottaa");
      await page.waitForFunction(() => !document.getElementById("outbox").hidden, { polling: 50, timeout: 30000 });
      assert.match((await texts()).outbox, /^1 kysely odottaa/);
      assert.ok((await h.pageFile(page, "outbox.dat"))?.length > 0, "kept in the browser's storage");
      // Back again: the next start sends it, once.
      r.roomServer("restart", serverDir);
      await page.reload();
      await page.waitForFunction(() => visamestari.firstFrameAt !== undefined, { polling: 50, timeout: 60000 });
      await r.waitForMark(origin, code, "odottaa");
      await page.waitForFunction(() => document.getElementById("outbox").hidden, { polling: 50, timeout: 30000 });
      const file = await r.roomFile(origin, code);
      assert.equal(r.marked(file, "yhdessa"), 1);
      assert.equal(r.marked(file, "odottaa"), 1);
      assert.equal(file.length % 1, 0);
      assert.equal(file.split("\r\n").length, 2 * 100 + 2, "two records and the closing empty line");
      assert.deepEqual(
        errors.filter((e) => !/outbox|room|Failed to fetch|NetworkError|ERR_CONNECTION/.test(e)),
        [],
      );
      assert.deepEqual(joined.errors, []);
    }));
}

// The line is the page's own: one engine shows it as any other. A survey of
// one-letter answers is some 300 bytes, so the room takes one and refuses
// the second.
test("a full room is said beside the picture, and stays said after the analysis", () =>
  r.withRoomServer(
    opt,
    "chromium",
    "room-full",
    async ({ browser, origin }) => {
      const code = "taysi";
      assert.equal((await fetch(`${origin}/huoneet/${code}/`, { method: "MKCOL" })).status, 201);
      const { page, errors } = await r.openRoomPage(browser, `${origin}/?seed=1#huone=${code}`);
      const outbox = () =>
        page.evaluate(() =>
          document.getElementById("outbox").hidden ? "" : document.getElementById("outbox").textContent,
        );
      await r.playSurvey(page, "eka", "mahtui");
      await r.waitForMark(origin, code, "mahtui");
      await r.playSurvey(page, "toka", "eimahdu");
      await page.waitForFunction(() => !document.getElementById("outbox").hidden, { polling: 50, timeout: 30000 });
      const full =
        "Huone on täynnä: sen palvelin ei ota enempää vastauksia. 1 kysely odottaa tällä laitteella, " +
        "kunnes huoneen ylläpitäjä tekee uuden huoneen tai nostaa sen rajaa.";
      assert.equal(await outbox(), full);
      // The analysis, then the menu: the line is still there.
      await r.pastTheAnalysis(page);
      assert.equal(await outbox(), full);
      assert.equal(r.marked(await r.roomFile(origin, code), "eimahdu"), 0);
      assert.deepEqual(
        errors.filter((e) => !/outbox|room|413|Request Entity Too Large/.test(e)),
        [],
      );
    },
    450,
  ));

// Another member empties the room after this page's survey: the view that
// opens next finds it so, and the page says what the room lost.
test("a room emptied behind the page is said beside the picture", () =>
  r.withRoomServer(opt, "chromium", "room-emptied", async ({ browser, origin }) => {
    const code = "tyhjennetty";
    assert.equal((await fetch(`${origin}/huoneet/${code}/`, { method: "MKCOL" })).status, 201);
    const { page, errors } = await r.openRoomPage(browser, `${origin}/?seed=1#huone=${code}`);
    await r.playSurvey(page, "eka", "nahty");
    await r.waitForMark(origin, code, "nahty");
    assert.equal((await fetch(`${origin}/huoneet/${code}/vastot.dat`, { method: "PUT", body: "" })).status, 204);
    // Past the analysis to the menu, and into the view by player.
    await r.pastTheAnalysis(page);
    await page.evaluate(() => ["2", "Enter"].forEach(visamestari.key));
    await page.waitForFunction(() => !document.getElementById("failure").hidden, { polling: 50, timeout: 30000 });
    const shown = await page.$eval("#failure", (e) => ({ text: e.textContent, title: e.title }));
    assert.equal(
      shown.text,
      "Huoneesta on kadonnut vastauksia, jotka tämä sivu näki: pelaajia oli 1, nyt 0. " +
        "Huoneen ylläpitäjä voi palauttaa ne palvelimen kopiosta.",
    );
    assert.match(shown.title, /vastot\.dat: /);
    assert.deepEqual(
      errors.filter((e) => !/outbox|room/.test(e)),
      [],
    );
  }));
