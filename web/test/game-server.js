// The server of the browser test: the game's own time server serving build/web and the game clock
// (/api/apps/game/timestamp.action) on one origin, as a deployment does:
// paintbot-time-server --web DIR on a free port. Resolves to {url, close()}.
"use strict";
const { spawn, spawnSync } = require("child_process");
const fs = require("fs");
const path = require("path");

const TIMESTAMP = "/api/apps/game/timestamp.action";
const START_MS = 10000;
const STOP_MS = 5000;

// Why the time server at hand cannot serve the test ("" when it can).
function timeServerProblem(binary = process.env.PAINTBOT_TIME_SERVER) {
  if (!binary) return "PAINTBOT_TIME_SERVER is not set (scripts/web.sh test sets it to the debug build's time server)";
  if (!fs.existsSync(binary)) return `no paintbot-time-server at ${binary}: build it first (cmake --build --preset debug)`;
  const r = spawnSync(binary, ["--help"], { encoding: "utf8", timeout: START_MS });
  if (!/--web\b/.test(r.stdout || "")) return `${binary} does not serve folders (no --web): rebuild it`;
  return "";
}

function startTimeServer(dir, binary = process.env.PAINTBOT_TIME_SERVER) {
  const problem = timeServerProblem(binary);
  if (problem) return Promise.reject(new Error(problem));
  // The server's log goes to stderr (kept, shown when something fails); stdout says where it
  // listens. Both are read to the end so a full pipe can never hold the server up.
  const child = spawn(binary, ["--quiet", "--port", "0", "--web", path.resolve(dir)], { stdio: ["ignore", "pipe", "pipe"] });
  let seen = "", log = "";
  child.stdout.setEncoding("utf8");
  child.stderr.setEncoding("utf8");
  child.stdout.on("data", (d) => { seen += d; });
  child.stderr.on("data", (d) => { log = (log + d).slice(-20000); });
  const exited = new Promise((r) => child.once("exit", (code, sig) => r(sig || code)));
  // Never left running behind the test, however it ends.
  const reap = () => child.kill("SIGKILL");
  process.once("exit", reap);
  exited.then(() => process.removeListener("exit", reap));
  return new Promise((resolve, reject) => {
    let started = false;
    const fail = (why) => {
      if (started) return;
      clearInterval(poll);
      clearTimeout(timer);
      child.kill("SIGKILL");
      reject(new Error(why + "\n" + log));
    };
    const timer = setTimeout(() => fail(`the time server did not say where it listens in ${START_MS} ms: ${seen}`), START_MS);
    exited.then((how) => fail(`the time server ended (${how}) before it listened: ${seen}`));
    const poll = setInterval(() => {
      const m = /listening on ([\d.]+):(\d+)/.exec(seen);
      if (!m) return;
      started = true;
      clearInterval(poll);
      clearTimeout(timer);
      resolve({
        url: `http://${m[1]}:${m[2]}/`,
        log: () => log,
        kill: () => child.kill("SIGKILL"),
        // Stops the server and resolves once it has gone: SIGTERM, then SIGKILL after STOP_MS.
        // A server that has already ended resolves at once.
        close: () => {
          if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
          child.kill("SIGTERM");
          const kill = setTimeout(() => {
            console.log(`     the time server did not stop in ${STOP_MS} ms of SIGTERM; killed`);
            child.kill("SIGKILL");
          }, STOP_MS);
          return exited.then(() => clearTimeout(kill));
        },
      });
    }, 20);
  });
}

const startGameServer = (dir) => startTimeServer(dir);

module.exports = { startGameServer, startTimeServer, timeServerProblem, TIMESTAMP };
