// A shared room's requests through the browser's fetch(), for the program's
// WebDAV client. The browser's own cache stays out of it: the room's copy is
// revalidated by the program, and a 304 must come back as one.

// The page's own bound of a request, for one that the program gives none.
export const kRoomFetchMs = 30000;

// How long a request may take, in milliseconds: what the program gives it
// (what is left of the operation that the player waits for: a read, a save)
// when it gives a time, else the page's own bound, and never more than that.
export function requestTimeMs(givenMs) {
  return givenMs > 0 ? Math.min(givenMs, kRoomFetchMs) : kRoomFetchMs;
}

// Headers given as "name: value" lines, as an object.
export function headersOf(lines) {
  const out = {};
  for (const line of lines.split("\n")) {
    const colon = line.indexOf(":");
    if (colon > 0) out[line.slice(0, colon).trim()] = line.slice(colon + 1).trim();
  }
  return out;
}

// Resolves to { status, headers ("name: value" lines), body, error, late }:
// status 0 and the error when no whole answer came within `timeMs` (see
// requestTimeMs; then `late` is true), or once `giveUp` (an AbortSignal) was
// aborted. The timer and the controller are the page's own: not every
// browser the page runs in has AbortSignal.timeout.
export async function roomFetch(method, url, headerLines, body, giveUp, timeMs) {
  const abort = new AbortController();
  if (giveUp) {
    if (giveUp.aborted) abort.abort();
    else giveUp.addEventListener("abort", () => abort.abort(), { once: true });
  }
  const init = {
    method,
    headers: headersOf(headerLines),
    cache: "no-store",
    credentials: "same-origin",
    signal: abort.signal,
  };
  if (body) init.body = body;
  let late = false;
  const timer = setTimeout(() => {
    late = true;
    abort.abort();
  }, requestTimeMs(timeMs));
  try {
    const r = await fetch(url, init);
    const bytes = new Uint8Array(await r.arrayBuffer());
    let headers = "";
    r.headers.forEach((value, name) => (headers += `${name}: ${value}\n`));
    return { status: r.status, headers, body: bytes, error: "", late: false };
  } catch (e) {
    return { status: 0, headers: "", body: new Uint8Array(0), error: String(e), late };
  } finally {
    clearTimeout(timer);
  }
}
