// A shared room's requests through the browser's fetch(), for the program's
// WebDAV client. The browser's own cache stays out of it: the room's copy is
// revalidated by the program, and a 304 must come back as one.

const kRoomFetchMs = 30000;

// Headers given as "name: value" lines, as an object.
export function headersOf(lines) {
  const out = {};
  for (const line of lines.split("\n")) {
    const colon = line.indexOf(":");
    if (colon > 0) out[line.slice(0, colon).trim()] = line.slice(colon + 1).trim();
  }
  return out;
}

// Resolves to { status, headers ("name: value" lines), body, error }: status
// 0 and the error when no answer came within kRoomFetchMs, or once `giveUp`
// (an AbortSignal) was aborted.
export async function roomFetch(method, url, headerLines, body, giveUp) {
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
  const timer = setTimeout(() => abort.abort(), kRoomFetchMs);
  try {
    const r = await fetch(url, init);
    const bytes = new Uint8Array(await r.arrayBuffer());
    let headers = "";
    r.headers.forEach((value, name) => (headers += `${name}: ${value}\n`));
    return { status: r.status, headers, body: bytes, error: "" };
  } catch (e) {
    return { status: 0, headers: "", body: new Uint8Array(0), error: String(e) };
  } finally {
    clearTimeout(timer);
  }
}
