// The page around the game: starts it with the answer folder ready, and shows
// the end screen once the game has ended.
"use strict";

var Module = {
  canvas: document.getElementById("canvas"),
  preRun: [
    function () {
      // Tests fix the star field through the page's address (?seed=N), as
      // they do through VISAMESTARI_SEED for the window.
      const seed = new URLSearchParams(location.search).get("seed");
      if (seed !== null) Module.ENV.VISAMESTARI_SEED = seed;
    },
  ],
  onFrame: function () {
    if (Module.firstFrameAt === undefined) Module.firstFrameAt = performance.now();
  },
  onGameEnd: function () {
    Module.canvas.hidden = true;
    document.getElementById("ended").hidden = false;
    Module.ended = true;
  },
  printErr: function (text) {
    console.error(text);
  },
};

document.getElementById("again").addEventListener("click", function () {
  location.reload();
});
