// Begins at once, before the page's modules have come, what the first
// picture waits for and needs none of them: the compilation of the game's
// program, which bridge.js then instantiates. A browser without
// WebAssembly, or one whose server does not give the program as
// application/wasm, still gets the page's own way (page.js).
"use strict";
(function () {
  if (typeof WebAssembly !== "object" || typeof fetch !== "function") return;
  const program = "visamestari.wasm";
  const fetched = () => fetch(program, { credentials: "same-origin" });
  const whole = () =>
    fetched()
      .then((r) => {
        if (!r.ok) throw new Error(`${program}: ${r.status}`);
        return r.arrayBuffer();
      })
      .then((bytes) => WebAssembly.compile(bytes));
  const compiled =
    typeof WebAssembly.compileStreaming === "function" ? WebAssembly.compileStreaming(fetched()).catch(whole) : whole();
  compiled.catch(() => {}); // bridge.js says so
  window.visamestariProgram = compiled;
})();
