// A room's code in the page's address, its server folder and link, and the
// base32 of a new room's random bytes.
import assert from "node:assert/strict";
import test from "node:test";

import { base32, codeOf, roomAddress, roomLink } from "../../../web/room_code.js";

test("only a whole #huone= hash of 1 to 64 safe characters names a room", () => {
  const cases = [
    ["#huone=abc", "abc"],
    ["#huone=A-z_9", "A-z_9"],
    ["#huone=" + "a".repeat(64), "a".repeat(64)],
    ["#huone=" + "a".repeat(65), null],
    ["#huone=", null],
    ["#huone=a/b", null],
    ["#huone=a b", null],
    ["#huone=abc&x=1", null],
    ["#Huone=abc", null],
    ["huone=abc", null],
    ["", null],
  ];
  for (const [hash, code] of cases) assert.equal(codeOf(hash), code, hash);
});

test("a room's folder is on the page's own server, its link keeps the page's address", () => {
  assert.equal(roomAddress("https://example.org", "abc"), "https://example.org/huoneet/abc/");
  const where = new URL("https://example.org/peli/index.html?seed=3#huone=old");
  assert.equal(roomLink(where, "abc"), "https://example.org/peli/index.html?seed=3#huone=abc");
});

test("base32 is RFC 4648's in lower case without padding", () => {
  const cases = [
    // RFC 4648's own test vectors.
    ["", ""],
    ["f", "my"],
    ["fo", "mzxq"],
    ["foo", "mzxw6"],
    ["foob", "mzxw6yq"],
    ["fooba", "mzxw6ytb"],
    ["foobar", "mzxw6ytboi"],
  ];
  for (const [text, code] of cases) assert.equal(base32(new TextEncoder().encode(text)), code, text);
  // A new room's 16 random bytes: 26 characters that a room's code takes.
  const code = base32(new Uint8Array(16).fill(255));
  // 125 bits in 25 characters, the last 3 bits padded with zeros: 11100.
  assert.equal(code, "7".repeat(25) + "4");
  assert.equal(codeOf(`#huone=${code}`), code);
});
