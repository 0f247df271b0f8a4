// Beside the canvas: the stored vastot.dat downloads as it is and as a CSV
// table; an uploaded
// file is taken only when the game could have written it, and then added to
// the stored answers or put in their place as the player chooses; anything
// else is refused with its reason while the stored file stays. A view
// entered in one tab shows what another tab stored.
import assert from "node:assert/strict";
import test from "node:test";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";

import * as h from "./harness.mjs";

const opt = h.options();

for (const which of h.kBrowsers) {
  test(`${which}: download, hostile uploads refused, add and replace`, () =>
    h.withBrowser(opt, which, `files-${which}`, async ({ dir, browser, url }) => {
      // Records in code page 850: "Päivä" (ä is 0x84), "Öljy" (Ö is 0x99), ...
      const good = h.answerFileOf(["P\x84iv\x84", "\x99ljy"]);
      const third = h.answerFileOf(["Kolmas"]);
      const files = {
        good,
        third,
        binary: crypto.randomBytes(64 * 1024),
        cut: good.subarray(0, good.length - 500),
        lf: Buffer.from(good.toString("latin1").replaceAll("\r\n", "\n"), "latin1"),
        long: h.answerFileOf(["Liian pitka nimi"]),
      };
      for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, `${name}.dat`), bytes);
      // Above 64 MiB: only its size is looked at.
      const big = path.join(dir, "big.dat");
      fs.writeFileSync(big, "");
      fs.truncateSync(big, 64 * 1024 * 1024 + 1);
      const played = path.join(dir, "replay");
      fs.mkdirSync(played);
      fs.writeFileSync(path.join(played, "vastot.dat"), Buffer.concat([good.subarray(0, -2), third]));
      const r = h.replay(
        opt.replay,
        played,
        h.kIntroScript + "2{Enter}{shot chooser}{Right}{Right}{shot third}{Enter}{shot page1}",
      );
      assert.equal(r.status, 3, r.stderr);

      const { page, errors } = await h.openGame(browser, url);
      const status = () => page.$eval("#status", (e) => e.textContent);
      const offer = async (name) => {
        const before = await status();
        await (await page.$("#upload-file")).uploadFile(path.join(dir, `${name}.dat`));
        await page.waitForFunction(
          (b) => document.getElementById("status").textContent !== b || !document.getElementById("offer").hidden,
          { polling: 50 },
          before,
        );
        return status();
      };
      const choose = async (button) => {
        await page.click(button);
        return h.statusAfter(page, "");
      };
      await h.throughIntro(page, r);
      assert.equal(await h.downloadFile(page), null);
      assert.match(await status(), /ei ole vielä tallennettu/);

      // Refused, each with its reason; nothing stored.
      const refused = [
        ["binary", /binary\.dat ei kelpaa: rivi(llä)? 1/],
        ["cut", /cut\.dat ei kelpaa: rivi/],
        ["lf", /lf\.dat ei kelpaa: rivi 1 ei pääty/],
        ["long", /long\.dat ei kelpaa: rivillä 1 oleva nimi on yli 8 merkkiä/],
        ["big", /big\.dat ei kelpaa: tiedosto on yli 64 Mt/],
      ];
      for (const [name, reason] of refused) {
        assert.match(await offer(name), reason, name);
        assert.match(await status(), /Tallennetut vastaukset pysyvät ennallaan/);
        assert.equal(await page.$eval("#offer", (e) => e.hidden), true, `${name}: no offer`);
      }
      assert.equal(await h.downloadFile(page), null, "nothing stored");

      // A good file: replace (nothing was stored), then the same added again
      // adds nothing, and another file is added behind.
      assert.equal(await offer("good"), "");
      assert.match(await page.$eval("#offer-text", (e) => e.textContent), /2 pelaajan vastaukset/);
      const replaced = await choose("#offer-replace");
      assert.match(replaced, /2 pelaajan vastaukset tallennettu/);
      assert.doesNotMatch(replaced, /korvasivat/);
      assert.deepEqual(await h.downloadFile(page), good, "the download is the file as it is");
      // For a spreadsheet: the command line's CSV with its byte order mark.
      const csv = (await h.downloadFile(page, "#download-csv")).toString("utf8");
      assert.ok(csv.startsWith("\ufeffPelaaja,Anna puhelinnumerosi.,"), csv.slice(0, 80));
      const rows = csv.split("\r\n");
      assert.equal(rows.length, 4, "the header, two players and the end");
      assert.ok(rows[1].startsWith("Päivä,vastaus 2,vastaus 3,"), rows[1]);
      assert.ok(rows[2].startsWith("Öljy,vastaus 2,"), rows[2]);
      await offer("good");
      assert.match(
        await choose("#offer-add"),
        /ei lisätty uusia vastauksia\. 2 jo tallennettua pelaajaa jätettiin pois/,
      );
      assert.deepEqual(await h.downloadFile(page), good);
      // The offer lets the current answers be saved first.
      await offer("third");
      assert.deepEqual(await h.downloadFile(page), good, "download from the offer");
      assert.match(await choose("#offer-cancel"), /pysyvät ennallaan/);
      await offer("binary");
      assert.deepEqual(await h.downloadFile(page), good, "a refused upload leaves the file");

      // Another tab adds a record while this one is at the menu; the view
      // entered here shows it.
      const other = await h.openGame(browser, url);
      await h.throughIntro(other.page, r);
      await (await other.page.$("#upload-file")).uploadFile(path.join(dir, "third.dat"));
      await other.page.waitForSelector("#offer:not([hidden])");
      await other.page.click("#offer-add");
      assert.match(await h.statusAfter(other.page, ""), /1 pelaajan vastaukset lisätty/);
      assert.deepEqual(await h.downloadFile(other.page), Buffer.concat([good.subarray(0, -2), third]));

      await page.bringToFront();
      await h.press(page, "2");
      await h.press(page, "Enter");
      assert.equal(await h.waitForScreen(page, r.shot("chooser"), h.kChooserArrows), 0, "chooser");
      await h.press(page, "ArrowRight");
      await h.press(page, "ArrowRight");
      assert.equal(await h.waitForScreen(page, r.shot("third"), h.kChooserArrows), 0, "Kolmas");
      await h.press(page, "Enter");
      assert.equal(await h.waitForScreen(page, r.shot("page1")), 0, "the player's answers");
      assert.deepEqual(errors, []);
    }));
}
