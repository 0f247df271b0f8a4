// The page's language: the link's ?kieli= first, then the kept choice, then
// Finnish; the button's label, and the page's English texts.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import test from "node:test";

import * as language from "../../../web/language.js";

test("a link's ?kieli= counts first, then the kept choice, then Finnish", () => {
  const cases = [
    ["", null, "fi"],
    ["", "en", "en"],
    ["", "fi", "fi"],
    ["", "sv", "fi"],
    ["?kieli=en", null, "en"],
    ["?kieli=fi", "en", "fi"],
    ["?seed=1&kieli=en", "fi", "en"],
    ["?kieli=EN", "fi", "fi"],
    ["?kieli=", "en", "en"],
    ["?kieli=de", null, "fi"],
  ];
  for (const [search, kept, chosen] of cases)
    assert.equal(language.chosenLanguage(search, kept), chosen, `${search} ${kept}`);
});

test("the button names the other language in that language", () => {
  assert.equal(language.switchLabel("fi"), "In English");
  assert.equal(language.switchLabel("en"), "Suomeksi");
  assert.equal(language.otherLanguage("fi"), "en");
  assert.equal(language.otherLanguage("en"), "fi");
});

test("the kept choice counts once ?kieli= is out of the address, the rest kept", () => {
  const cases = [
    ["https://s/peli/?kieli=en&seed=3#huone=abc", "https://s/peli/?seed=3#huone=abc"],
    ["https://s/peli/?kieli=fi", "https://s/peli/"],
    ["https://s/peli/#huone=abc", "https://s/peli/#huone=abc"],
  ];
  for (const [href, next] of cases) assert.equal(language.addressWithoutChoice(href), next);
});

test("every English text has its Finnish element in the page, and goes where it is named", () => {
  const html = readFileSync(new URL("../../../web/index.html", import.meta.url), "utf8");
  for (const name of Object.keys(language.kEnglish)) {
    const [id, attribute] = name.split("@");
    const element = html.match(new RegExp(`<[a-z][a-z0-9]* [^>]*id="${id}"[^>]*>`, "s"));
    assert.ok(element, `no element ${id}`);
    if (attribute) assert.match(element[0], new RegExp(`${attribute}="[^"]+"`), name);
  }
  const elements = { a: { attributes: {}, textContent: "x" } };
  elements.a.setAttribute = (k, v) => (elements.a.attributes[k] = v);
  language.applyTexts({ a: "text", "a@title": "hint", missing: "skipped" }, (id) => elements[id]);
  assert.equal(elements.a.textContent, "text");
  assert.deepEqual(elements.a.attributes, { title: "hint" });
});
