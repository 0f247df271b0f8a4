// Four browser tabs playing surveys into one room at once: two in one
// Chromium profile, one in a second one (a browser context of its own, with
// storage of its own), one in Firefox ESR. Tab i plays --surveys surveys as
// player --first + i, named "p<player>" with answer 2 "s<player>-<k>", as the
// room's desktop players do. Once every tab has sent its first survey's keys
// it writes the file --ready; at the end it prints how long the saves took
// (each but a tab's last, whose requests may still be under way).
//   node room_tabs.mjs --origin URL --room CODE --surveys N --first P --modules DIR --ready FILE
import assert from "node:assert/strict";
import fs from "node:fs";

import * as h from "../web/harness.mjs";
import * as r from "../web/room_pages.mjs";

const args = process.argv.slice(2);
const arg = (name) => {
  const i = args.indexOf(name);
  if (i < 0 || i + 1 >= args.length) throw new Error(`missing ${name}`);
  return args[i + 1];
};
const origin = arg("--origin");
const code = arg("--room");
const surveys = Number(arg("--surveys"));
const first = Number(arg("--first"));

const chromium = await h.launch(arg("--modules"), "chromium");
const firefox = await h.launch(arg("--modules"), "firefox");
try {
  const otherProfile = await chromium.browser.createBrowserContext();
  const contexts = [chromium.browser, chromium.browser, otherProfile, firefox.browser];
  const url = `${origin}/?seed=1#huone=${code}`;
  const tabs = await Promise.all(contexts.map((c) => r.openRoomPage(c, url)));
  let started = 0;
  const saves = [];
  await Promise.all(
    tabs.map(async ({ page }, i) => {
      const player = first + i;
      // Survey k's requests start after its last answer and are over long
      // before the next survey is typed: each is measured between the starts
      // of its own survey and of the next, once that one is typed too.
      const starts = [];
      for (let k = 1; k <= surveys; ++k) {
        const mark = `s${player}-${k}`;
        starts.push(await r.pageNow(page));
        await r.playSurvey(page, `p${player}`, mark);
        if (k === 1 && ++started === tabs.length) fs.writeFileSync(arg("--ready"), "");
        await r.waitForMark(origin, code, mark, 60000);
        if (k > 1) saves.push(await r.roomRequestsBetween(page, starts[k - 2], starts[k - 1]));
      }
      // Nothing of this tab waits in its outbox.
      assert.equal(
        await page.evaluate(() => document.getElementById("outbox").hidden),
        true,
        `tab ${i + 1}: ${await page.$eval("#outbox", (e) => e.textContent)}`,
      );
    }),
  );
  for (const { errors } of tabs) assert.deepEqual(errors, []);
  saves.sort((a, b) => a - b);
  const ms = (x) => `${Math.round(x)} ms`;
  console.log(
    `tabs: ${tabs.length * surveys} surveys; a save's requests took ` +
      `${ms(saves[0])} to ${ms(saves[saves.length - 1])}, median ${ms(saves[saves.length >> 1])}`,
  );
} finally {
  await chromium.close();
  await firefox.close();
}
