// Makes the deployable site from the page's plain files:
//   node make_site.mjs IN OUT WORKER
// Every file of IN but index.html gets its content's hash in its name
// (page.js becomes page.1f2e3d4c5b6a.js), so that a name always means the
// same bytes: a browser or a cache can keep such a file for ever, and a page
// never loads files of two versions. A text file (the page, its modules and
// style, the program's script, the web app manifest) names the hashed files
// it refers to, so it is hashed after them: a module's hash follows from the
// modules it imports. The service worker WORKER is written to
// OUT/service-worker.js with the version's list of files and their SHA-256,
// from which it caches the site whole under the version's name. index.html
// preloads every module that its modules import. OUT is emptied first.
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

// Files whose text may name other files of the site.
const isText = (name) => /\.(html|js|mjs|css|webmanifest|json)$/.test(name);

// The spellings of a reference to `name`: in quotes, as an attribute, in
// JSON or in an import ("./page.js"); a name is never part of a longer one
// there.
const spellings = (name) => ['"', "'"].flatMap((q) => [`${q}${name}${q}`, `${q}./${name}${q}`]);

const refersTo = (text, name) => spellings(name).some((s) => text.includes(s));

function rename(text, names) {
  for (const [plain, hashed] of names) {
    for (const [from, to] of spellings(plain).map((s, i) => [s, spellings(hashed)[i]]))
      text = text.split(from).join(to);
  }
  return text;
}

// The files in an order where every file comes after those it names.
function ordered(input, files) {
  const texts = new Map(files.filter(isText).map((f) => [f, fs.readFileSync(path.join(input, f), "utf8")]));
  const out = [];
  const state = new Map(); // "open" while its references are placed, then "done"
  const visit = (name, from) => {
    if (state.get(name) === "done") return;
    if (state.get(name) === "open") throw new Error(`${input}: ${from} and ${name} name each other`);
    state.set(name, "open");
    const text = texts.get(name);
    if (text !== undefined) for (const other of files) if (other !== name && refersTo(text, other)) visit(other, name);
    state.set(name, "done");
    out.push(name);
  };
  for (const f of files) visit(f, f);
  return { order: out, texts };
}

// index.html with a modulepreload link, at the end of its head (else before
// its first module script), for each of its module scripts and every module
// that they import, directly or not, that it does not preload yet: the
// browser asks for them all at once, not one level of imports after another.
function withPreloads(texts, files) {
  const page = texts.get("index.html");
  const scripts = [...page.matchAll(/<script type="module" src="([^"]+)"/g)].map((m) => m[1]);
  if (scripts.length === 0) return page;
  const modules = files.filter((f) => /\.m?js$/.test(f));
  const reached = new Set();
  const visit = (name) => {
    for (const other of modules)
      if (other !== name && !reached.has(other) && refersTo(texts.get(name) ?? "", other)) {
        reached.add(other);
        visit(other);
      }
  };
  for (const m of scripts) {
    reached.add(m);
    visit(m);
  }
  const links = [...reached]
    .filter((m) => !page.includes(`rel="modulepreload" href="${m}"`))
    .sort()
    .map((m) => `<link rel="modulepreload" href="${m}">\n`)
    .join("");
  const head = page.indexOf("</head>");
  const at = head >= 0 ? head : page.indexOf('<script type="module"');
  return page.slice(0, at) + links + page.slice(at);
}

export function makeSite(input, output, worker) {
  const files = filesOf(input);
  if (!files.includes("index.html")) throw new Error(`${input}: no index.html`);
  const { order, texts } = ordered(input, files);
  texts.set("index.html", withPreloads(texts, files));
  fs.rmSync(output, { recursive: true, force: true });
  fs.mkdirSync(output, { recursive: true });
  const put = (name, bytes) => {
    fs.mkdirSync(path.dirname(path.join(output, name)), { recursive: true });
    fs.writeFileSync(path.join(output, name), bytes);
  };
  const names = new Map();
  const hashes = {};
  for (const name of order) {
    const bytes = texts.has(name)
      ? Buffer.from(rename(texts.get(name), names))
      : fs.readFileSync(path.join(input, name));
    const out = name === "index.html" ? name : hashedName(name, bytes);
    names.set(name, out);
    hashes[out] = sha256(bytes);
    put(out, bytes);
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
