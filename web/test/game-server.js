// The server of the browser test: one origin serving build/web and the game clock
// (/api/apps/game/timestamp.action), as a deployment does. Resolves to {url, close()}.
"use strict";
const { spawn, spawnSync } = require("child_process");
const fs = require("fs");
const path = require("path");
const { serve } = require("./browser");

const TIMESTAMP = "/api/apps/game/timestamp.action";

// The game's time server with its static folder: paintbot-time-server --web DIR on a free port.
function startTimeServer(dir, binary = process.env.PAINTBOT_TIME_SERVER) {
  if (!binary || !fs.existsSync(binary)) throw new Error("no paintbot-time-server at " + binary);
  const child = spawn(binary, ["--quiet", "--port", "0", "--web", path.resolve(dir)], { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let seen = "";
    const timer = setTimeout(() => { child.kill(); reject(new Error("the time server did not start: " + seen)); }, 10000);
    child.on("exit", (code) => { clearTimeout(timer); reject(new Error(`the time server ended (${code}): ${seen}`)); });
    child.stdout.on("data", (d) => {
      seen += d;
      const m = /listening on ([\d.]+):(\d+)/.exec(seen);
      if (!m) return;
      clearTimeout(timer);
      child.removeAllListeners("exit");
      resolve({
        url: `http://${m[1]}:${m[2]}/`,
        close: () => new Promise((r) => { child.once("exit", () => r()); child.kill("SIGTERM"); }),
      });
    });
  });
}

// The same on node's http module, for a tree where the time server cannot serve files.
function startNodeServer(dir) {
  return serve([dir], {}, { [TIMESTAMP]: () => String(Date.now()) });
}

// Whether the time server at hand serves folders (--web); older ones only tell the time.
function timeServerServesFiles(binary = process.env.PAINTBOT_TIME_SERVER) {
  if (!binary || !fs.existsSync(binary)) return false;
  const r = spawnSync(binary, ["--help"], { encoding: "utf8" });
  return /--web\b/.test(r.stdout || "");
}

// The time server when it serves folders, else node's stand-in.
const startGameServer = (dir) => (timeServerServesFiles() ? startTimeServer(dir) : startNodeServer(dir));

module.exports = { startGameServer, startTimeServer, startNodeServer, timeServerServesFiles, TIMESTAMP };
