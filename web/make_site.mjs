// Makes the deployable site from the page's plain files:
//   node make_site.mjs IN OUT WORKER
// Every file of IN but index.html gets its content's hash in its name
// (page.js becomes page.1f2e3d4c5b6a.js), so that a name always means the
// same bytes: a browser or a cache can keep such a file for ever, and a page
// never loads files of two versions. index.html (and the web app manifest,
// which names the icons) name the hashed files; the service worker WORKER is
// written to OUT/service-worker.js with the version's list of files and their
// SHA-256, from which it caches the site whole under the version's name.
// OUT is emptied first.
import { createHash } from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

// The files below `dir`, as names with "/" between folders, in a fixed order.
function filesOf(dir, prefix = "") {
  const out = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
    const name = prefix + entry.name;
    if (entry.isDirectory()) out.push(...filesOf(path.join(dir, entry.name), name + "/"));
    else out.push(name);
  }
  return out;
}

function hashedName(name, bytes) {
  const dot = name.lastIndexOf(".");
  const hash = sha256(bytes).slice(0, 12);
  return dot > name.lastIndexOf("/") ? `${name.slice(0, dot)}.${hash}${name.slice(dot)}` : `${name}.${hash}`;
}

// Names in quotes ("page.js", as an attribute or in JSON) become the hashed
// names; a name is never part of a longer one there.
function rename(text, names) {
  for (const [plain, hashed] of names) text = text.split(`"${plain}"`).join(`"${hashed}"`);
  return text;
}

export function makeSite(input, output, worker) {
  const files = filesOf(input);
  if (!files.includes("index.html")) throw new Error(`${input}: no index.html`);
  fs.rmSync(output, { recursive: true, force: true });
  fs.mkdirSync(output, { recursive: true });
  const put = (name, bytes) => {
    fs.mkdirSync(path.dirname(path.join(output, name)), { recursive: true });
    fs.writeFileSync(path.join(output, name), bytes);
  };
  // The manifest names the icons, and index.html names everything: those
  // are written once the names they hold are known.
  const last = (name) => (name === "index.html" ? 2 : name.endsWith(".webmanifest") ? 1 : 0);
  const names = new Map();
  const hashes = {};
  for (const stage of [0, 1, 2]) {
    for (const name of files.filter((f) => last(f) === stage)) {
      let bytes = fs.readFileSync(path.join(input, name));
      if (stage > 0) bytes = Buffer.from(rename(bytes.toString("utf8"), names));
      const out = stage === 2 ? name : hashedName(name, bytes);
      names.set(name, out);
      hashes[out] = sha256(bytes);
      put(out, bytes);
    }
  }
  const source = fs.readFileSync(worker, "utf8");
  const version = sha256(JSON.stringify(hashes) + source).slice(0, 16);
  const site = { version, files: hashes };
  put("service-worker.js", `const kSite = ${JSON.stringify(site)};\n${source}`);
  return site;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [input, output, worker] = process.argv.slice(2);
  if (!worker) {
    console.error("usage: make_site.mjs IN OUT WORKER");
    process.exit(2);
  }
  makeSite(input, output, worker);
}
