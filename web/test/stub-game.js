// Stands in for the game (served as paintbot.js) while the page is tested on its own: draws on
// the canvas, reports touches and every host answer on the console, and starts a rewarded video
// on the first tap, as a panel of the game would.
(function () {
  "use strict";
  const c = Module.canvas;
  const g = c.getContext("2d");
  let taps = 0;
  function draw() {
    g.fillStyle = "#8d99ae";
    g.fillRect(0, 0, c.width, c.height);
    g.fillStyle = "#f4b942";
    g.fillRect(c.width * 0.1, c.height * 0.1, c.width * 0.8 * Math.min(1, 0.25 + taps / 4), c.height * 0.2);
    g.fillStyle = "#ef233c";
    g.beginPath();
    g.arc(c.width / 2, c.height * 0.6, c.width * 0.12, 0, 2 * Math.PI);
    g.fill();
  }
  Module.paintbotReceive = (object, method, text) => console.log("stub: post " + object + "." + method + " " + text);
  Module.paintbotResize = () => draw();
  c.addEventListener("touchstart", (ev) => {
    ev.preventDefault();
    taps++;
    const t = ev.changedTouches[0];
    console.log("stub: touch " + Math.round(t.clientX) + "," + Math.round(t.clientY));
    draw();
    if (taps === 1) window.paintbotHost.call("showRwAd", ["stub_video"]);
  }, { passive: false });
  setTimeout(() => {
    draw();
    Module.onRuntimeInitialized();
    console.log("stub: ready " + c.width + "x" + c.height);
  }, 0);
})();
