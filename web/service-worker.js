// The site kept in the browser, so that the game starts without a network
// after its first visit. kSite (written in front of this by the build) lists
// one version's files, each with its SHA-256. The version is cached whole
// under its own name or not at all: a file that does not match its hash (a
// deploy half done) fails the install, and the version before stays. Every
// file name but index.html holds its content's hash, so a page only ever
// asks for files of its own version. A new version takes over at once and
// removes the caches of the others; a page that is open keeps running, and
// the next load is the new version. Each file is fetched once: a name holds
// the same bytes in every version, so a file is taken from an earlier
// version's cache or from the browser's HTTP cache (where the page's own
// load has just put it) when its bytes are this version's, and only then
// from the network.
/* global kSite */
"use strict";

const kCache = "visamestari-" + kSite.version;
const kScope = new URL("./", self.location.href);

const urlOf = (name) => new URL(name, kScope).href;

async function hex(buffer) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", buffer));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}

// Where the bytes of `name` may already be, nearest first: the caches of
// the earlier versions, the HTTP cache whatever its age (the page's own
// load of index.html was its folder's address), and at last the network.
function sourcesOf(name) {
  const url = urlOf(name);
  const earlier = async () => {
    for (const key of await caches.keys()) {
      if (!key.startsWith("visamestari-") || key === kCache) continue;
      const response = await (await caches.open(key)).match(url);
      if (response) return response;
    }
    return null;
  };
  const page = name === "index.html" ? kScope.href : url;
  return [earlier, () => fetch(page, { cache: "force-cache" }), () => fetch(url, { cache: "reload" })];
}

// The first answer for `name` that holds exactly this version's bytes.
async function fetchChecked(name, sha256) {
  let why = "not this version";
  for (const source of sourcesOf(name)) {
    const response = await source().catch(() => null);
    if (!response) continue;
    if (!response.ok) {
      why = String(response.status);
      continue;
    }
    const kept = response.clone();
    if ((await hex(await response.arrayBuffer())) === sha256) return kept;
    why = "not this version";
  }
  throw new Error(`${name}: ${why}`);
}

async function fill() {
  await caches.delete(kCache); // what a failed install may have left
  const cache = await caches.open(kCache);
  try {
    await Promise.all(
      Object.entries(kSite.files).map(async ([name, sha256]) =>
        cache.put(urlOf(name), await fetchChecked(name, sha256)),
      ),
    );
  } catch (e) {
    await caches.delete(kCache);
    throw e;
  }
}

self.addEventListener("install", (event) => {
  event.waitUntil(fill().then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((keys) =>
        Promise.all(keys.filter((k) => k.startsWith("visamestari-") && k !== kCache).map((k) => caches.delete(k))),
      ),
  );
});

// A kept file, read whole: a new version that removes this cache while the
// page still reads it cannot cut it off.
async function kept(name) {
  const cache = await caches.open(kCache);
  const response = await cache.match(urlOf(name));
  if (!response) return null;
  return new Response(await response.arrayBuffer(), {
    status: response.status,
    statusText: response.statusText,
    headers: response.headers,
  });
}

// Only the version's own files are answered here; everything else (another
// folder of the server, a room's WebDAV requests) goes to the network as if
// there were no service worker.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== kScope.origin || !url.pathname.startsWith(kScope.pathname)) return;
  let name = url.pathname.slice(kScope.pathname.length);
  if (name === "" && request.mode === "navigate") name = "index.html";
  if (!Object.prototype.hasOwnProperty.call(kSite.files, name)) return;
  event.respondWith(
    kept(name)
      .catch(() => null)
      .then((response) => response || fetch(request)),
  );
});
