// The page from the Debian-configured server of debian-fixture, over HTTPS
// with the fixture's own certificate (trusted by its key, as a host's real
// one is): the service worker installs, every file of the site answers 200,
// and the server's log shows each file fetched once on a first visit; after
// a deploy that changed one file, only that file (with index.html and the
// service worker, which name it). Prints the requests and bytes of each.
//   node host_page.mjs --dir DIR --plain SITE_FILES --modules DIR
import assert from "node:assert/strict";
import { createHash, X509Certificate } from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import * as h from "../web/harness.mjs";

const args = process.argv.slice(2);
const arg = (name) => {
  const i = args.indexOf(name);
  if (i < 0 || i + 1 >= args.length) throw new Error(`missing ${name}`);
  return args[i + 1];
};
const dir = arg("--dir");
const here = path.dirname(fileURLToPath(import.meta.url));
const { makeSite } = await import(path.join(here, "../../web/make_site.mjs"));
const origin = `https://127.0.0.1:${fs.readFileSync(path.join(dir, "https-port"), "utf8").trim()}`;
const site = path.join(dir, "srv/site");
const log = path.join(dir, "log/visamestari-access.log");

const siteOf = (folder) => {
  const first = fs.readFileSync(path.join(folder, "service-worker.js"), "utf8").split("\n")[0];
  return JSON.parse(first.replace(/^const kSite = /, "").replace(/;$/, ""));
};

// The browser's requests that the server logged since `from` (a size of
// its log), in Debian's combined format: [method, path, status, bytes sent].
// Other tests' requests to this server (by curl) are passed over.
const logSince = (from) =>
  fs
    .readFileSync(log, "utf8")
    .slice(from)
    .split("\n")
    .filter((line) => line.includes("Chrome/"))
    .map((line) => {
      const m = line.match(/"(\S+) (\S+) HTTP\/[\d.]+" (\d+) (\d+|-)/);
      assert.ok(m, line);
      return [m[1], m[2], Number(m[3]), Number(m[4]) || 0];
    });
const logSize = () => fs.statSync(log).size;

// How many times each file of the site was asked for ("/" is index.html).
function perFile(requests) {
  const n = {};
  for (const [, where] of requests) {
    const name = where === "/" ? "index.html" : where.slice(1);
    n[name] = (n[name] || 0) + 1;
  }
  return n;
}

const tell = (what, requests) =>
  console.log(`${what}: ${requests.length} requests, ${requests.reduce((sum, r) => sum + r[3], 0)} bytes sent`);

// The certificate's key, as Chromium takes it for trusted.
const spki = createHash("sha256")
  .update(
    new X509Certificate(fs.readFileSync(path.join(dir, "cert.pem"))).publicKey.export({ type: "spki", format: "der" }),
  )
  .digest("base64");
const { browser, close } = await h.launch(arg("--modules"), "chromium", {
  chromiumArgs: [`--ignore-certificate-errors-spki-list=${spki}`],
});
const work = h.tempDir("host-page");
try {
  const first = siteOf(site);
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  const before = logSize();
  await page.goto(`${origin}/`);
  const cacheOf = (v) => `visamestari-${v}`;
  const kept = (version) =>
    page.waitForFunction(
      (name) =>
        navigator.serviceWorker
          .getRegistration()
          .then((r) => r && r.active && r.active.state === "activated" && !r.installing && !r.waiting)
          .then((active) => active && caches.keys().then((k) => k.length === 1 && k[0] === name)),
      { polling: 100, timeout: 30000 },
      cacheOf(version),
    );
  await kept(first.version);
  const visit = logSince(before);
  tell("first visit", visit);
  for (const [method, where, status] of visit) assert.equal(status, 200, `${method} ${where}`);
  const asked = perFile(visit);
  // Every file of the version, the icons among them, and nothing else; each once.
  assert.deepEqual(Object.keys(asked).sort(), [...Object.keys(first.files), "service-worker.js"].sort());
  for (const [name, n] of Object.entries(asked)) assert.equal(n, 1, `${name} asked ${n} times`);

  // A deploy that changes the stylesheet: the hashed files first, then the
  // two that name them.
  const plain = path.join(work, "plain");
  fs.cpSync(arg("--plain"), plain, { recursive: true });
  fs.appendFileSync(path.join(plain, "page.css"), '\n:root { --vm-mark: "2"; }\n');
  const next = path.join(work, "next");
  const second = makeSite(plain, next, path.join(here, "../../web/service-worker.js"));
  const changed = Object.keys(second.files).filter((f) => !(f in first.files) && f !== "index.html");
  assert.equal(changed.length, 1, `${changed}`);
  for (const name of Object.keys(second.files).filter((f) => f !== "index.html"))
    fs.cpSync(path.join(next, name), path.join(site, name));
  for (const name of ["index.html", "service-worker.js"]) fs.copyFileSync(path.join(next, name), path.join(site, name));
  const deployed = logSize();
  await page.reload();
  await kept(second.version);
  const update = logSince(deployed);
  tell("update", update);
  for (const [method, where, status] of update) assert.ok(status === 200 || status === 304, `${method} ${where}`);
  const again = perFile(update);
  assert.deepEqual(Object.keys(again).sort(), [...changed, "index.html", "service-worker.js"].sort());
  for (const [name, n] of Object.entries(again)) assert.equal(n, 1, `${name} asked ${n} times`);
  assert.deepEqual(errors, []);
} finally {
  await close();
  fs.rmSync(work, { recursive: true, force: true });
}
