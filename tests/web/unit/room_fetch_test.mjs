// The room's request headers, handed over as lines, and a request that a key gives up.
import assert from "node:assert/strict";
import http from "node:http";
import test from "node:test";

import { headersOf, roomFetch } from "../../../web/room_fetch.js";

test("each line of a name, a colon and a value is one header; others are none", () => {
  assert.deepEqual(headersOf('Depth: 1\nIf-Match: "abc"\n\nbad line\n:no name\nLock-Token:  <x:y> \n'), {
    Depth: "1",
    "If-Match": '"abc"',
    "Lock-Token": "<x:y>",
  });
});

// A server that takes requests and never answers them: only the signal can
// end the request, long before the request's own 30 s bound.
test("a request given up by its signal resolves without an answer", { timeout: 10000 }, async () => {
  const held = [];
  const server = http.createServer((req, res) => held.push(res));
  await new Promise((listening) => server.listen(0, "127.0.0.1", listening));
  const asked = new Promise((came) => server.once("request", came));
  try {
    const giveUp = new AbortController();
    const answer = roomFetch(
      "GET",
      `http://127.0.0.1:${server.address().port}/huoneet/x/vastot.dat`,
      "",
      null,
      giveUp.signal,
    );
    await asked;
    giveUp.abort();
    const r = await answer;
    assert.equal(r.status, 0);
    assert.match(r.error, /abort/i);
  } finally {
    held.forEach((res) => res.destroy());
    server.close();
  }
});
