// Frame times of the idle game screen in the phone-sized headless chromium, repeated, for working
// on the page's speed (the browser test measures the same window once, on level 2):
//   node web/test/frame-bench.js BUILD_WEB_DIR [--runs N] [--profile OUT.cpuprofile] [--query Q]
// Each run loads the page afresh, waits for level 1 on the game screen, lets a second pass and
// takes 5 s of frames. --profile records chromium's CPU profile of the last run's window (a
// build linked with --profiling-funcs names the game's functions in it).
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { launch, phonePage, waitForLine, frameTimesFor } = require("./browser");
const { startGameServer } = require("./game-server");

const args = process.argv.slice(2);
const DIR = path.resolve(args[0] || path.join(__dirname, "../../build/web"));
const opt = (name, dflt) => { const i = args.indexOf(name); return i > 0 ? args[i + 1] : dflt; };
const RUNS = Number(opt("--runs", 3));
const PROFILE = opt("--profile", "");
const QUERY = opt("--query", "");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function percentile(xs, p) {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor(p * s.length))] : NaN;
}
const line = (xs) => `p50 ${percentile(xs, 0.5).toFixed(2)} p99 ${percentile(xs, 0.99).toFixed(2)} max ${Math.max(...xs).toFixed(2)}`;

(async () => {
  const server = await startGameServer(DIR);
  const profileDir = fs.mkdtempSync(path.join(os.tmpdir(), "paintbot-bench-"));
  const browser = await launch({ userDataDir: profileDir });
  try {
    for (let run = 1; run <= RUNS; ++run) {
      const page = await phonePage(browser);
      await page.goto(server.url + "index.html" + (QUERY ? "?" + QUERY : ""), { waitUntil: "load" });
      await waitForLine(page, /paintbot: first frame at/, 30000);
      await page.waitForFunction(() => {
        if (!window.paintbot || !window.paintbot.ready) return false;
        const d = JSON.parse(window.paintbot.dumpState());
        const overlays = !window.paintbotHost || !window.paintbotHost.overlays ||
          window.paintbotHost.overlays.every((o) => o.kind === "banner" || o.kind === "messageAd");
        return d.state === "Playing" && d.popups.length === 0 && overlays;
      }, { timeout: 30000, polling: 100 });
      await sleep(1000);
      const cdp = PROFILE && run === RUNS ? await page.createCDPSession() : null;
      if (cdp) {
        await cdp.send("Profiler.enable");
        await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
        await cdp.send("Profiler.start");
      }
      const all = await frameTimesFor(page, 5000);
      if (cdp) {
        const { profile } = await cdp.send("Profiler.stop");
        fs.writeFileSync(PROFILE, JSON.stringify(profile));
      }
      const info = page.lines.find((l) => /renderer|the page runs the game/.test(l)) || "";
      console.log(`run ${run}: ${all.frame.length} frames; frame ${line(all.frame)}; draw ${line(all.draw)}; ` +
                  `present ${line(all.present)}; load ${os.loadavg()[0].toFixed(1)} ${info ? "| " + info : ""}`);
      await page.close();
    }
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(profileDir, { recursive: true, force: true });
  }
})().catch((e) => { console.error(e); process.exit(1); });
