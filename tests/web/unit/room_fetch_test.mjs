// The room's request headers, handed over as lines.
import assert from "node:assert/strict";
import test from "node:test";

import { headersOf } from "../../../web/room_fetch.js";

test("each line of a name, a colon and a value is one header; others are none", () => {
  assert.deepEqual(headersOf('Depth: 1\nIf-Match: "abc"\n\nbad line\n:no name\nLock-Token:  <x:y> \n'), {
    Depth: "1",
    "If-Match": '"abc"',
    "Lock-Token": "<x:y>",
  });
});
