// A shared room on the site's own server: the page's link (#huone=CODE)
// joins one; a new one gets a code of 128 random bits.

// The room's code in an address's hash, or null when it names none.
export function codeOf(hash) {
  const m = /^#huone=([A-Za-z0-9_-]{1,64})$/.exec(hash);
  return m ? m[1] : null;
}

// The room's WebDAV folder on the server of `origin`.
export const roomAddress = (origin, code) => `${origin}/huoneet/${code}/`;

// The page's link to the room, for the page at `where` (a Location or URL).
export const roomLink = (where, code) => `${where.origin}${where.pathname}${where.search}#huone=${code}`;

// `bytes` in base32 (RFC 4648's alphabet in lower case, no padding):
// letters and digits that survive any chat or address bar. Sixteen random
// bytes make a new room's code of 26.
export function base32(bytes) {
  const alphabet = "abcdefghijklmnopqrstuvwxyz234567";
  let code = "";
  let value = 0;
  let bits = 0;
  for (const b of bytes) {
    value = (value << 8) | b;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      code += alphabet[(value >> bits) & 31];
    }
    value &= (1 << bits) - 1;
  }
  if (bits > 0) code += alphabet[(value << (5 - bits)) & 31];
  return code;
}
