// The deployable site: hashed names that the files that name them follow,
// modules after the modules they import, and the service worker's list.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import test from "node:test";
import { fileURLToPath } from "node:url";

import { makeSite } from "../../../web/make_site.mjs";

const worker = fileURLToPath(new URL("../../../web/service-worker.js", import.meta.url));

// A site of the page's shape: index.html names the style and the page's
// module, which imports a module that imports another and the program,
// whose script names its WebAssembly.
function plainSite(dir, changes = {}) {
  const files = {
    "index.html": '<link rel="stylesheet" href="page.css"><script type="module" src="page.js"></script>',
    "page.css": "body { margin: 0; }",
    "page.js": 'import { b } from "./bridge.js";\nimport("./game.js");\n',
    "bridge.js": 'import { s } from "./store.js";\nexport const b = s;\n',
    "store.js": "export const s = 1;\n",
    "game.js": 'var wasmBinaryFile="game.wasm";\n',
    "game.wasm": Buffer.from([0, 0x61, 0x73, 0x6d, 0x22, 0x2e]),
    "icons/16.png": Buffer.from([0x89, 0x50]),
    ...changes,
  };
  for (const [name, bytes] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), bytes);
  }
  return dir;
}

const tempDir = () => fs.mkdtempSync(path.join(os.tmpdir(), "make-site-"));

// The built name of each plain name.
function builtNames(site) {
  const out = {};
  for (const name of Object.keys(site.files)) out[name.replace(/\.[0-9a-f]{12}(\.[^./]+)$/, "$1")] = name;
  return out;
}

test("every file but index.html is named by its hash, and the files that name it follow", () => {
  const dir = tempDir();
  const out = path.join(dir, "site");
  const site = makeSite(plainSite(path.join(dir, "plain")), out, worker);
  const built = builtNames(site);
  assert.deepEqual(Object.keys(built).sort(), [
    "bridge.js",
    "game.js",
    "game.wasm",
    "icons/16.png",
    "index.html",
    "page.css",
    "page.js",
    "store.js",
  ]);
  assert.equal(built["index.html"], "index.html");
  const read = (plain) => fs.readFileSync(path.join(out, built[plain]), "utf8");
  // It preloads the page's module and every module it imports.
  const preload = (m) => `<link rel="modulepreload" href="${built[m]}">\n`;
  assert.equal(
    read("index.html"),
    `<link rel="stylesheet" href="${built["page.css"]}">` +
      ["bridge.js", "game.js", "page.js", "store.js"].map(preload).join("") +
      `<script type="module" src="${built["page.js"]}"></script>`,
  );
  assert.equal(read("page.js"), `import { b } from "./${built["bridge.js"]}";\nimport("./${built["game.js"]}");\n`);
  assert.equal(read("bridge.js"), `import { s } from "./${built["store.js"]}";\nexport const b = s;\n`);
  assert.equal(read("game.js"), `var wasmBinaryFile="${built["game.wasm"]}";\n`);
  // The worker lists each file with the SHA-256 of what was written.
  const first = fs.readFileSync(path.join(out, "service-worker.js"), "utf8").split("\n")[0];
  assert.deepEqual(JSON.parse(first.replace(/^const kSite = /, "").replace(/;$/, "")), site);
  fs.rmSync(dir, { recursive: true });
});

test("a changed module changes the names of the modules that import it, and no others", () => {
  const dir = tempDir();
  const before = builtNames(makeSite(plainSite(path.join(dir, "a")), path.join(dir, "a-site"), worker));
  const after = builtNames(
    makeSite(plainSite(path.join(dir, "b"), { "store.js": "export const s = 2;\n" }), path.join(dir, "b-site"), worker),
  );
  const changed = Object.keys(before).filter((f) => before[f] !== after[f]);
  // index.html keeps its name; its content names the new page.js.
  assert.deepEqual(changed.sort(), ["bridge.js", "page.js", "store.js"]);
  fs.rmSync(dir, { recursive: true });
});

test("index.html preloads the modules it does not preload yet, in its head, and no other file", () => {
  const dir = tempDir();
  const index =
    '<head><link rel="modulepreload" href="game.js"></head>' +
    '<body><script src="early.js"></script><script type="module" src="page.js"></script></body>';
  const plain = plainSite(path.join(dir, "plain"), { "index.html": index, "early.js": "var e = 1;\n" });
  const out = path.join(dir, "site");
  const built = builtNames(makeSite(plain, out, worker));
  const preload = (m) => `<link rel="modulepreload" href="${built[m]}">`;
  assert.equal(
    fs.readFileSync(path.join(out, "index.html"), "utf8"),
    `<head>${preload("game.js")}` +
      ["bridge.js", "page.js", "store.js"].map((m) => preload(m) + "\n").join("") +
      `</head><body><script src="${built["early.js"]}"></script>` +
      `<script type="module" src="${built["page.js"]}"></script></body>`,
  );
  fs.rmSync(dir, { recursive: true });
});

test("files that name each other cannot be hashed", () => {
  const dir = tempDir();
  const plain = plainSite(path.join(dir, "plain"), { "store.js": 'import "./bridge.js";\n' });
  assert.throws(() => makeSite(plain, path.join(dir, "site"), worker), /name each other/);
  fs.rmSync(dir, { recursive: true });
});
