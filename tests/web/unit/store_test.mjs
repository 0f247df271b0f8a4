// Why the browser's storage cannot be used, as the page tells it: in the
// page's language where the fault is the storage's own, in the browser's
// words where it is the browser's.
import assert from "node:assert/strict";
import test from "node:test";

import * as store from "../../../web/store.js";
import * as fi from "../../../web/texts.js";
import * as en from "../../../web/texts_en.js";

test("every reason of the storage has its line in both languages, with its milliseconds", () => {
  assert.deepEqual(Object.keys(en.storageReasons).sort(), Object.keys(fi.storageReasons).sort());
  for (const [reason, line] of Object.entries(fi.storageReasons)) {
    const english = en.storageReasons[reason];
    assert.equal(typeof english, typeof line, reason);
    if (typeof line === "function") {
      assert.match(line(4321), /4321/, reason);
      assert.match(english(4321), /4321/, reason);
    }
  }
});

// Node has no IndexedDB: the storage cannot be opened, and a lock is then
// refused for the same reason.
test("without IndexedDB the storage says why in the page's language", async () => {
  assert.equal(await store.open(), false);
  assert.equal(store.whyUnavailable(fi.storageReasons), "tässä selaimessa ei ole IndexedDB-tallennustilaa");
  assert.equal(store.whyUnavailable(en.storageReasons), "this browser has no IndexedDB storage");
  const refused = await store.lock().then(
    () => null,
    (e) => e,
  );
  assert.ok(refused, "no lock without storage");
  assert.equal(store.reasonText(refused, en.storageReasons), "this browser has no IndexedDB storage");
  assert.equal(store.reasonText(refused, fi.storageReasons), "tässä selaimessa ei ole IndexedDB-tallennustilaa");
  // The browser's own fault, as the browser worded it.
  const quota = new DOMException("The quota was exceeded.", "QuotaExceededError");
  assert.equal(store.reasonText(quota, en.storageReasons), "The quota was exceeded.");
  assert.equal(store.reasonText(quota, fi.storageReasons), "The quota was exceeded.");
});
