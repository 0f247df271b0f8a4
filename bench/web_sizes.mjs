// What a player downloads of the browser build: every file of the site raw,
// with gzip -9 and with brotli at its best, and the totals that
// docs/hosting.md quotes. A first visit fetches every file, since the service
// worker keeps the whole version.
//   node bench/web_sizes.mjs [build-web/site]
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";

const siteFiles = (dir, prefix = "") =>
  fs
    .readdirSync(dir, { withFileTypes: true })
    .flatMap((e) => (e.isDirectory() ? siteFiles(path.join(dir, e.name), prefix + e.name + "/") : [prefix + e.name]));

const sizesOf = (bytes) => ({
  raw: bytes.length,
  gzip: zlib.gzipSync(bytes, { level: 9 }).length,
  brotli: zlib.brotliCompressSync(bytes, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 },
  }).length,
});

const kb = (n) => Math.round(n / 1000);
const summary = (what, s) => `${what}: ${kb(s.raw)} KB, ${kb(s.gzip)} KB gzip, ${kb(s.brotli)} KB brotli`;

// Prints each file's sizes and the totals; returns the site's total.
export function printSizes(site) {
  const total = { raw: 0, gzip: 0, brotli: 0 };
  const program = { ...total };
  const script = { ...total };
  for (const f of siteFiles(site).sort()) {
    const sizes = sizesOf(fs.readFileSync(path.join(site, f)));
    for (const k of Object.keys(total)) {
      total[k] += sizes[k];
      // The program and its emscripten script carry the build's name.
      if (/^visamestari\.[0-9a-f]+\.wasm$/.test(f)) program[k] += sizes[k];
      if (/^visamestari\.[0-9a-f]+\.js$/.test(f)) script[k] += sizes[k];
    }
    console.log(
      `${f.padEnd(34)} ${String(sizes.raw).padStart(8)} bytes, ` +
        `${String(sizes.gzip).padStart(7)} gzip, ${String(sizes.brotli).padStart(7)} brotli`,
    );
  }
  console.log(
    `${"all".padEnd(34)} ${String(total.raw).padStart(8)} bytes, ` +
      `${String(total.gzip).padStart(7)} gzip, ${String(total.brotli).padStart(7)} brotli`,
  );
  const worker = fs.readFileSync(path.join(site, "service-worker.js"), "utf8");
  const version = /"version":"([0-9a-f]+)"/.exec(worker);
  console.log(summary(`the site${version ? ` (version ${version[1]})` : ""}`, total));
  console.log(summary("the program (.wasm)", program));
  console.log(summary("its script (.js)", script));
  return total;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  printSizes(process.argv[2] ?? "build-web/site");
}
