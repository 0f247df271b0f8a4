// The JavaScript checks of the test command (web.lint): the page, its tests,
// the benchmarks and tools. The layout is prettier's (web.format).
import js from "@eslint/js";
import globals from "globals";

export default [
  // The fixtures of the checks' own tests are faulty on purpose.
  { ignores: ["build*/", "tests/web/checks/"] },
  js.configs.recommended,
  {
    rules: {
      // A failure that has nothing to add is caught without a name.
      "no-unused-vars": ["error", { caughtErrors: "none" }],
      "no-empty": ["error", { allowEmptyCatch: true }],
    },
  },
  {
    // The page's modules.
    files: ["web/**/*.js"],
    languageOptions: { sourceType: "module", globals: globals.browser },
  },
  {
    // The page's one classic script, which runs before its modules.
    files: ["web/early.js"],
    languageOptions: { sourceType: "script" },
  },
  {
    files: ["web/service-worker.js"],
    languageOptions: { sourceType: "script", globals: { ...globals.serviceworker, kSite: "off" } },
  },
  {
    // Node.js programs, whose functions that run in the page see the page's
    // own names.
    files: ["**/*.mjs"],
    languageOptions: {
      sourceType: "module",
      globals: { ...globals.node, ...globals.browser, visamestari: "readonly" },
    },
  },
];
