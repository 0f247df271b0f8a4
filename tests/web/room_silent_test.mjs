// A room whose server takes every request and never answers: the page's
// save and a view's start (with its sending of the survey that waits) each
// end within their bound in all, as each request has only what is left of
// its operation; the line beside the picture says why, and the survey waits
// in the browser's storage.
import assert from "node:assert/strict";
import test from "node:test";

import * as h from "./harness.mjs";
import * as r from "./room_pages.mjs";

const opt = h.options();

// What the player waits for, as the program bounds it: a save in all, and a
// view's start with its sending of the outbox.
const kSaveMs = 10000;
const kReadMs = 5000;
// Room for a loaded machine, and for the page's own steps around the
// requests; far less than the page's own bound of one request (30 s).
const kSlackMs = 10000;
const kNoAnswer = "huoneen palvelin ei vastannut ajoissa";

const rows = (page) => h.pageRows(page).then((all) => all.join("\n"));
const shown = (page, id) => page.$eval(`#${id}`, (e) => ({ text: e.hidden ? "" : e.textContent, why: e.title }));

for (const which of h.kBrowsers) {
  const asked = []; // the room's requests: { method, at }
  const silent = (req) => {
    if (!new URL(req.url, "http://x").pathname.startsWith("/huoneet/")) return false;
    asked.push({ method: req.method, at: Date.now() });
    return true; // never answered; the server's close ends it
  };
  test(`a room whose server never answers, in ${which}`, () =>
    h.withBrowser(
      opt,
      which,
      `room-silent-${which}`,
      async ({ browser, url }) => {
        const { page, errors } = await r.openRoomPage(browser, `${url}?seed=1#huone=hiljainen-${which}`);

        // The save: its lock is never answered.
        await r.playSurvey(page, "odotti", "odottaa");
        await page.waitForFunction(() => !document.getElementById("outbox").hidden, { polling: 50, timeout: 60000 });
        const saved = Date.now();
        assert.ok(asked.length > 0, "the save asked the room");
        const saveMs = saved - asked[0].at;
        console.log(`${which}: the save gave up ${saveMs} ms after its first request (${asked.map((a) => a.method)})`);
        assert.ok(saveMs < kSaveMs + kSlackMs, `the save took ${saveMs} ms`);
        let outbox = await shown(page, "outbox");
        assert.match(outbox.text, /^1 kysely odottaa/);
        assert.ok(outbox.why.includes(kNoAnswer), `the outbox's reason: ${outbox.why}`);
        assert.ok((await h.pageFile(page, "outbox.dat"))?.length > 0, "kept in the browser's storage");

        // A view's start: the survey's sending first, then the read.
        await page.waitForFunction(
          () => {
            if (document.getElementById("screen-text").textContent.includes("1. Aloita kysely")) return true;
            visamestari.key("Enter");
            return false;
          },
          { polling: 200, timeout: 60000 },
        );
        const before = asked.length;
        await h.press(page, "2");
        const pressed = Date.now();
        await h.press(page, "Enter");
        await page.waitForFunction(
          () => document.getElementById("screen-text").textContent.includes("Ei vastauksia!"),
          { polling: 50, timeout: 60000 },
        );
        const viewMs = Date.now() - pressed;
        const view = asked.slice(before).map((a) => a.method);
        console.log(`${which}: the view's start ended ${viewMs} ms after its key (${view})`);
        assert.ok(viewMs < kReadMs + kSlackMs, `the view's start took ${viewMs} ms`);
        assert.equal(view[0], "LOCK", "the waiting survey is sent first");
        const failure = await shown(page, "failure");
        assert.ok(failure.text.includes(kNoAnswer), `beside the picture: ${failure.text}`);
        outbox = await shown(page, "outbox");
        assert.match(outbox.text, /^1 kysely odottaa/);
        assert.ok((await h.pageFile(page, "outbox.dat"))?.length > 0, "still kept");
        assert.match(await rows(page), /Ei vastauksia!/);
        // What the browsers log of a request given up is theirs; the page's
        // own faults are not.
        assert.deepEqual(
          errors.filter((e) => !/huoneet|abort|Failed to fetch|NetworkError|ERR_/i.test(e)),
          [],
        );
      },
      { answer: silent },
    ));
}
