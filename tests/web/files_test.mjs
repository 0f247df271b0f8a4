// Beside the canvas: the stored vastot.dat downloads as it is and as a CSV
// table, an uploaded one that the game can read takes its place (and shows in
// the answers by player), and one that it cannot is refused while the stored
// file stays.
import assert from "node:assert/strict";
import test from "node:test";
import fs from "node:fs";
import path from "node:path";

import * as h from "./harness.mjs";

const opt = h.options();

// Two records in code page 850: "Päivä" (ä is 0x84) and "Öljy" (Ö is 0x99).
function answerFile() {
  let out = "";
  for (const name of ["P\x84iv\x84", "\x99ljy"])
    for (let q = 1; q <= 100; ++q) out += (q === 1 ? name : `vastaus ${q}`) + "\r\n";
  return Buffer.from(out + "\r\n", "latin1");
}

test("download, upload, and a refused upload", () =>
  h.withBrowser(opt, "files", async ({ dir, browser, url }) => {
    const good = answerFile();
    const goodPath = path.join(dir, "vastot-hyva.dat");
    const badPath = path.join(dir, "kuva.dat");
    fs.writeFileSync(goodPath, good);
    fs.writeFileSync(badPath, "Ei vastauksia, vain kaksi riviä.\r\nToinen.\r\n");
    const played = path.join(dir, "replay");
    fs.mkdirSync(played);
    fs.writeFileSync(path.join(played, "vastot.dat"), good);
    const r = h.replay(opt.replay, played,
      h.kIntroScript + "2{Enter}{shot chooser}{Right}{shot second}{Enter}{shot page1}");
    assert.equal(r.status, 3, r.stderr);

    const downloads = path.join(dir, "downloads");
    fs.mkdirSync(downloads);
    const cdp = await browser.target().createCDPSession();
    await cdp.send("Browser.setDownloadBehavior",
                   { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
    const downloaded = async (button = "#download", name = "vastot.dat") => {
      const done = new Promise((resolve) => {
        const seen = (e) => {
          if (e.state === "completed" || e.state === "canceled") {
            cdp.off("Browser.downloadProgress", seen);
            resolve(e.state);
          }
        };
        cdp.on("Browser.downloadProgress", seen);
      });
      await page.click(button);
      assert.equal(await done, "completed");
      const file = path.join(downloads, name);
      const bytes = fs.readFileSync(file);
      fs.rmSync(file);
      return bytes;
    };
    const status = () => page.$eval("#status", (e) => e.textContent);
    const upload = async (file) => {
      const before = await status();
      await (await page.$("#upload-file")).uploadFile(file);
      await page.waitForFunction((b) => document.getElementById("status").textContent !== b,
                                 { timeout: 10000 }, before);
      return status();
    };

    const { page, errors } = await h.openGame(browser, url);
    await h.throughIntro(page, r);
    await page.click("#download");
    await page.waitForFunction(() => document.getElementById("status").textContent !== "");
    assert.match(await status(), /ei ole vielä tallennettu/);

    assert.match(await upload(badPath), /kuva\.dat ei kelpaa/);
    assert.equal(await h.pageFile(page, "vastot.dat"), null, "nothing stored");
    const first = await upload(goodPath);
    assert.match(first, /2 pelaajan vastaukset tallennettu/);
    assert.doesNotMatch(first, /korvasivat/, "nothing was stored to replace");
    assert.deepEqual(await h.pageFile(page, "vastot.dat"), good);
    assert.deepEqual(await downloaded(), good, "the download is the file as it is");
    // For a spreadsheet: the command line's CSV with its byte order mark.
    const csv = (await downloaded("#download-csv", "vastaukset.csv")).toString("utf8");
    assert.ok(csv.startsWith("\ufeffPelaaja,Anna puhelinnumerosi.,"), csv.slice(0, 80));
    const rows = csv.split("\r\n");
    assert.equal(rows.length, 4, "the header, two players and the end");
    assert.ok(rows[1].startsWith("Päivä,vastaus 2,vastaus 3,"), rows[1]);
    assert.ok(rows[2].startsWith("Öljy,vastaus 2,"), rows[2]);
    assert.match(await upload(badPath), /ei kelpaa/);
    assert.deepEqual(await downloaded(), good, "the refused upload left the stored file");
    assert.match(await upload(goodPath), /Ne korvasivat aiemmin tallennetut 2 pelaajan vastaukset/);

    // The game reads the uploaded answers, and the buttons took no key.
    await h.press(page, "2");
    await h.press(page, "Enter");
    assert.equal(await h.waitForScreen(page, r.shot("chooser"), h.kChooserArrows), 0, "chooser");
    await h.press(page, "ArrowRight");
    assert.equal(await h.waitForScreen(page, r.shot("second"), h.kChooserArrows), 0, "Öljy");
    await h.press(page, "Enter");
    assert.equal(await h.waitForScreen(page, r.shot("page1")), 0, "the player's answers");
    assert.deepEqual(errors, []);
  }));
