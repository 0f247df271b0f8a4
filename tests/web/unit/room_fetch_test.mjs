// The room's request headers, handed over as lines, the time a request gets,
// and a request that a key gives up or whose time runs out.
import assert from "node:assert/strict";
import http from "node:http";
import test from "node:test";

import { headersOf, kRoomFetchMs, requestTimeMs, roomFetch } from "../../../web/room_fetch.js";

test("each line of a name, a colon and a value is one header; others are none", () => {
  assert.deepEqual(headersOf('Depth: 1\nIf-Match: "abc"\n\nbad line\n:no name\nLock-Token:  <x:y> \n'), {
    Depth: "1",
    "If-Match": '"abc"',
    "Lock-Token": "<x:y>",
  });
});

test("a request has the time the program gives it, within the page's own bound", () => {
  const cases = [
    // [what the program gives, what the request gets, why]
    [5000, 5000, "a read's whole bound"],
    [1234, 1234, "what is left of an operation under way"],
    [1, 1, "the last millisecond"],
    [0, kRoomFetchMs, "no time given: the page's own"],
    [undefined, kRoomFetchMs, "a caller that gives none"],
    [10 * kRoomFetchMs, kRoomFetchMs, "never more than the page's own"],
  ];
  for (const [given, gets, why] of cases) assert.equal(requestTimeMs(given), gets, why);
});

// A server that takes requests and never answers them: only the signal or
// the request's time can end one, long before the page's own bound.
async function withSilentServer(body) {
  const held = [];
  const server = http.createServer((req, res) => held.push(res));
  await new Promise((listening) => server.listen(0, "127.0.0.1", listening));
  const asked = new Promise((came) => server.once("request", came));
  try {
    await body(`http://127.0.0.1:${server.address().port}/huoneet/x/vastot.dat`, asked);
  } finally {
    held.forEach((res) => res.destroy());
    server.close();
  }
}

test("a request given up by its signal resolves without an answer", { timeout: 10000 }, () =>
  withSilentServer(async (url, asked) => {
    const giveUp = new AbortController();
    const answer = roomFetch("GET", url, "", null, giveUp.signal, 0);
    await asked;
    giveUp.abort();
    const r = await answer;
    assert.equal(r.status, 0);
    assert.match(r.error, /abort/i);
    assert.equal(r.late, false, "given up, not late");
  }),
);

test("a request whose time runs out resolves as late, at that time", { timeout: 10000 }, () =>
  withSilentServer(async (url) => {
    const start = performance.now();
    const r = await roomFetch("GET", url, "", null, new AbortController().signal, 300);
    const took = performance.now() - start;
    assert.equal(r.status, 0);
    assert.equal(r.late, true);
    // The timer's own lateness on a loaded machine is the only slack.
    assert.ok(took >= 290 && took < 5000, `${took} ms`);
  }),
);
