// The real game in a phone-sized headless chromium, served from build/web with its clock on one
// origin: level 1 won by a touch swipe, the envelope opened and taken by touch, the record kept
// across a reload, a start from the service worker's cache with the server gone, a screenshot
// that is not blank, and a start without IndexedDB that says progress will not be kept.
//   node web/test/game.test.js BUILD_WEB_DIR [SCREENSHOT.png]
// Prints the page's figures (load to first frame, frame times, transfer sizes) as it goes.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const { PHONE, launch, phonePage, waitForLine, swipe, frameTimesFor } = require("./browser");
const { startGameServer } = require("./game-server");

const DIR = path.resolve(process.argv[2] || path.join(__dirname, "../../build/web"));
const SHOT = path.resolve(process.argv[3] || path.join(__dirname, "../../docs/web-screenshot.png"));
const results = [];
// Every check has its own time limit, and the whole run one more (a fault fails with a message
// rather than holding up the test command): the page's own waits are shorter still.
const CHECK_MS = 75000;
const RUN_MS = 180000;
async function check(name, fn, timeoutMs = CHECK_MS) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`did not finish in ${timeoutMs} ms`)), timeoutMs);
  });
  try { await Promise.race([fn(), limit]); results.push([name, true]); console.log("ok   " + name); }
  catch (e) { results.push([name, false]); console.log("FAIL " + name + "\n     " + String(e.stack || e).split("\n").join("\n     ")); }
  finally { clearTimeout(timer); }
}
function expect(cond, what) { if (!cond) throw new Error(what); }
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The game's state dump, read through the page.
async function dump(page) { return JSON.parse(await page.evaluate(() => window.paintbot.dumpState())); }

// Polls fn(dump) until it is true; fails with the last dump's gist after timeoutMs.
async function waitForState(page, what, fn, timeoutMs = 30000) {
  const start = Date.now();
  let last = null;
  for (;;) {
    try {
      if (await page.evaluate(() => window.paintbot && window.paintbot.ready)) {
        last = await dump(page);
        if (fn(last)) return last;
      }
    } catch (e) { last = { error: String(e) }; }
    if (Date.now() - start > timeoutMs) {
      const gist = last && last.record ? { state: last.state, level: last.level, Level: last.record.Level, popups: last.popups }
                                       : last;
      throw new Error(`no ${what} in ${timeoutMs} ms; last: ${JSON.stringify(gist).slice(0, 600)}\n  ` +
                      page.lines.slice(-30).join("\n  "));
    }
    await sleep(100);
  }
}

// Where a button is on the page once it is shown (CSS pixels), polling like waitForState.
async function waitForButton(page, uiPath, timeoutMs = 20000) {
  const start = Date.now();
  for (;;) {
    const at = await page.evaluate((p) => window.paintbot.where(p), uiPath);
    if (at) return at;
    if (Date.now() - start > timeoutMs) throw new Error(uiPath + " did not show in " + timeoutMs + " ms");
    await sleep(100);
  }
}

// The simulated host's full-screen overlays (splash, videos, dialogs) take the touches while they
// show, as a real host's would; a player waits for them to go.
async function waitForHostOverlays(page, timeoutMs = 15000) {
  await page.waitForFunction(() => !window.paintbotHost || !window.paintbotHost.overlays ||
    window.paintbotHost.overlays.every((o) => o.kind === "banner" || o.kind === "messageAd"), { timeout: timeoutMs, polling: 100 });
}

const playing = (level) => (d) => d.state === "Playing" && d.level && d.level.file === level && d.popups.length === 0;

async function load(page, url) {
  page.lines.length = 0;
  await page.goto(url, { waitUntil: "load" });
  await waitForLine(page, /paintbot: first frame at/, 30000);
  return page.evaluate(() => Module.firstFrameAt);
}

const mb = (n) => (n / 1048576).toFixed(2) + " MB";

function percentile(xs, p) {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor(p * s.length))] : NaN;
}

(async () => {
  for (const f of ["index.html", "paintbot.js", "paintbot.wasm", "paintbot.data", "sw.js"]) {
    if (!fs.existsSync(path.join(DIR, f))) throw new Error(`${DIR}/${f} is missing: build it with scripts/web.sh`);
  }
  let server = await startGameServer(DIR);
  console.log(`serving ${DIR} at ${server.url} (paintbot-time-server --web)`);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "paintbot-chromium-"));
  const browser = await launch({ userDataDir: profile });
  const watchdog = setTimeout(() => {
    console.log(`FAIL the game's browser test did not finish in ${RUN_MS} ms`);
    if (server) console.log("     the time server's log:\n     " + server.log().split("\n").slice(-20).join("\n     "));
    try { browser.process().kill("SIGKILL"); } catch (e) { /* gone already */ }
    if (server) server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
    process.exit(1);
  }, RUN_MS);
  const page = await phonePage(browser);
  let won = null;
  const scriptFile = path.join(DIR, "paintbot-test-script.txt");
  try {
    await check("the game starts on a phone and shows level 1", async () => {
      // What the first visit moves over the wire: every response's bytes as received (headers and
      // the body as sent, gzipped or not), from the browser's own network log, with its cache off.
      const net = await page.createCDPSession();
      await net.send("Network.enable");
      await net.send("Network.setCacheDisabled", { cacheDisabled: true });
      const reqs = new Map();
      const entry = (id) => reqs.get(id) || reqs.set(id, { url: "", status: 0, gzip: false, bytes: -1 }).get(id);
      net.on("Network.responseReceived", (e) => {
        const r = entry(e.requestId);
        const enc = Object.entries(e.response.headers).find(([k]) => k.toLowerCase() === "content-encoding");
        Object.assign(r, { url: e.response.url, status: e.response.status, gzip: !!enc && /gzip/.test(enc[1]),
                           sw: e.response.fromServiceWorker });
      });
      net.on("Network.loadingFinished", (e) => { entry(e.requestId).bytes = e.encodedDataLength; });
      net.on("Network.loadingFailed", (e) => { entry(e.requestId).failed = e.errorText; });
      const ms = await load(page, server.url + "index.html");
      console.log(`     figure: page load to first drawn frame ${ms.toFixed(0)} ms (first visit, nothing cached)`);
      // Everything the page asked for has arrived (the clock may be asked again later).
      const start = Date.now();
      while ([...reqs.values()].some((r) => r.bytes < 0 && !r.failed && !r.url.includes("/api/"))) {
        expect(Date.now() - start < 20000, "requests still open: " + JSON.stringify([...reqs.values()].filter((r) => r.bytes < 0)));
        await sleep(100);
      }
      await net.detach();
      const got = [...reqs.values()].filter((r) => r.bytes >= 0);
      const wire = got.reduce((n, r) => n + r.bytes, 0);
      const of = (name) => got.find((r) => new URL(r.url || "http://x/").pathname === "/" + name);
      const big = ["paintbot.wasm", "paintbot.data", "paintbot.js"].map((f) => [f, of(f)]);
      for (const [f, r] of big) {
        expect(r && r.status === 200 && !r.sw && r.gzip, `${f} did not come gzipped from the server: ${JSON.stringify(r)}`);
      }
      console.log(`     figure: first visit transferred ${mb(wire)} over ${got.length} responses (` +
                  big.map(([f, r]) => `${f} ${mb(r.bytes)}`).join(", ") + ")");
      expect(wire <= 8 * 1048576, "the first visit moved " + mb(wire));
      await waitForState(page, "level 1 on the game screen", playing(1));
      const m = await page.evaluate(() => ({ cw: Module.canvas.width, ch: Module.canvas.height, r: window.paintbot.pixelRatio() }));
      expect(m.r > 1 && m.cw === Math.round(PHONE.width * m.r) && m.ch === Math.round(PHONE.height * m.r), "canvas " + JSON.stringify(m));
    });

    if (!results[0][1]) throw new Error("the game did not start; the other checks need it");

    await check("a touch swipe wins level 1 and the envelope is opened and taken by touch", async () => {
      const before = await dump(page);
      // No request may reach the host while a save is on its way to IndexedDB: the game holds its
      // calls until the record they follow is kept.
      await page.evaluate(() => {
        const FS = Module.FS, syncfs = FS.syncfs.bind(FS), call = window.paintbotHost.call;
        window.hostWatch = { inFlight: 0, calls: 0, early: [] };
        FS.syncfs = (populate, cb) => { hostWatch.inFlight++; syncfs(populate, (e) => { hostWatch.inFlight--; cb(e); }); };
        window.paintbotHost.call = (m, a) => {
          if (m !== "hasRewardVideo") { hostWatch.calls++; if (hostWatch.inFlight > 0) hostWatch.early.push(m); }
          return call(m, a);
        };
      });
      const cx = PHONE.width / 2, cy = PHONE.height / 2;
      await waitForHostOverlays(page);
      await swipe(page, { x: cx, y: cy + 120 }, { x: cx, y: cy - 120 });
      const open = await waitForButton(page, "HBPanel.openBtn");
      await waitForHostOverlays(page);
      await page.touchscreen.tap(open.x, open.y);
      const take = await waitForButton(page, "HBPanel.goOnBtn1");
      await waitForHostOverlays(page);
      await page.touchscreen.tap(take.x, take.y);
      won = await waitForState(page, "level 2", playing(2));
      expect(won.record.Level === 2, "record level " + won.record.Level);
      expect(won.record.hB > before.record.hB, `balance ${before.record.hB} -> ${won.record.hB}`);
      expect(won.logErrors === 0, "errors in the log: " + won.logErrors);
      const watch = await page.evaluate(() => window.hostWatch);
      expect(watch.calls > 0 && watch.early.length === 0, "host calls during a save: " + JSON.stringify(watch));
    });

    await check("a frame of the game screen is measured", async () => {
      // The idle game screen, settled: a second after level 2 shows, then five seconds of frames
      // (counted by the page, so only this window's frames are taken from the game's last 600).
      await sleep(1000);
      const all = await frameTimesFor(page, 5000);
      const t = all.frame;
      const line = (xs) => `p50 ${percentile(xs, 0.5).toFixed(2)} ms, p99 ${percentile(xs, 0.99).toFixed(2)} ms, ` +
                           `max ${Math.max(...xs).toFixed(2)} ms`;
      console.log(`     figure: game-screen frame over ${t.length} frames: ${line(t)}; of it drawing ${line(all.draw)}, ` +
                  `showing on the canvas ${line(all.present)} (5 s of the idle game screen; load average ${os.loadavg()[0].toFixed(1)})`);
      expect(t.length > 30, "only " + t.length + " frames in 5 s");
    });

    await check("a screenshot of the game screen is not blank", async () => {
      fs.mkdirSync(path.dirname(SHOT), { recursive: true });
      await page.screenshot({ path: SHOT });
      const colours = await page.evaluate(() => {
        const c = Module.canvas;
        const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
        const seen = new Set();
        for (let i = 0; i < d.length; i += 4 * 101) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
        return seen.size;
      });
      expect(fs.statSync(SHOT).size > 20000 && colours >= 16, `screenshot ${SHOT}: ${colours} colours`);
    });

    await check("a reload keeps level 2 and the balance", async () => {
      expect(won, "level 1 was not won");
      await sleep(1000);  // the save's sync to IndexedDB is under way
      await load(page, server.url + "index.html");
      const d = await waitForState(page, "level 2 after the reload", playing(2));
      expect(d.record.Level === 2 && d.record.hB === won.record.hB,
             `after the reload: level ${d.record.Level}, balance ${d.record.hB} (was ${won.record.hB})`);
    });

    await check("the page's back is the game's back key", async () => {
      await page.evaluate(() => history.back());
      await waitForState(page, "the exit panel", (d) => d.popups.includes("ExitPanel"), 10000);
      expect(page.url().startsWith(server.url + "index.html"), "the page left: " + page.url());
    });

    await check("with the server gone the game starts from the service worker's cache", async () => {
      // The worker has kept every file of the page (its install is over) and controls the page.
      const sw = await page.evaluate(() => Promise.race([
        navigator.serviceWorker.ready.then(async () => {
          const kept = await caches.open("paintbot-v1").then((c) => c.keys()).then((ks) => ks.map((k) => new URL(k.url).pathname));
          return { controlled: !!navigator.serviceWorker.controller, kept };
        }),
        new Promise((r) => setTimeout(() => r({ timeout: true }), 15000))]));
      expect(!sw.timeout, "the service worker was not ready in 15 s");
      expect(sw.controlled, "the page is not under the worker");
      for (const f of ["/index.html", "/paintbot.js", "/paintbot.wasm", "/paintbot.data"]) {
        expect(sw.kept.includes(f), `the worker did not keep ${f}: ${sw.kept.join(" ")}`);
      }
      await server.close();
      server = null;
      await load(page, page.url());
      const d = await waitForState(page, "level 2 offline", playing(2));
      expect(d.record.Level === 2, "offline record level " + d.record.Level);
    });

    await check("without IndexedDB the game plays and says progress will not be kept", async () => {
      server = await startGameServer(DIR);
      const ctx = await browser.createBrowserContext();
      const p2 = await phonePage(ctx);
      await p2.evaluateOnNewDocument(() => {
        Object.defineProperty(window, "indexedDB", { get() { throw new Error("private mode"); } });
      });
      await load(p2, server.url + "index.html");
      await waitForState(p2, "level 1 without storage", playing(1));
      const notice = await p2.$eval("#notice", (n) => (n.hidden ? "" : n.textContent));
      expect(/不会保留/.test(notice), "notice: " + JSON.stringify(notice));
      await ctx.close();
    });
    await check("a page without paintbotHost plays as the desktop's none host", async () => {
      const ctx = await browser.createBrowserContext();
      const p4 = await phonePage(ctx);
      await p4.setRequestInterception(true);
      p4.on("request", (r) => (r.url().endsWith("/host-sim.js") ? r.respond({ status: 200, contentType: "text/javascript", body: "" })
                                                                 : r.continue()));
      await load(p4, server.url + "index.html");
      expect(await p4.evaluate(() => window.paintbotHost === undefined), "a host is there");
      const d = await waitForState(p4, "level 1 without a host", playing(1));
      expect(d.hostCalls.length === 0 && /host transport: none/.test(p4.lines.join("\n")),
             "host calls " + JSON.stringify(d.hostCalls).slice(0, 200));
      await ctx.close();
    });

    await check("a script served beside the page runs, and a script given by a call plays level 1", async () => {
      fs.writeFileSync(scriptFile, "wait 2\ndump /tmp/script-dump.json\n");
      const ctx = await browser.createBrowserContext();
      const p3 = await phonePage(ctx);
      const done = async () => {
        const start = Date.now();
        let status;
        while ((status = await p3.evaluate(() => window.paintbot.scriptStatus())) === "running" && Date.now() - start < 30000) await sleep(100);
        return status;
      };
      await load(p3, server.url + "index.html?script=" + path.basename(scriptFile));
      let status = await done();
      expect(status === "done", "served script: " + status);
      const dumped = JSON.parse(await p3.evaluate(() => Module.FS.readFile("/tmp/script-dump.json", { encoding: "utf8" })));
      expect(typeof dumped.state === "string" && dumped.record, "the script's dump: " + JSON.stringify(dumped).slice(0, 200));
      // Level 1 by the script's solver, then the envelope, as the desktop's scripts do.
      await waitForState(p3, "level 1", playing(1));
      // Each tap once its button shows (the win's motion takes its own time).
      for (const [line, next] of [["solve\n", "HBPanel.openBtn"], ["tap HBPanel.openBtn\n", "HBPanel.goOnBtn1"],
                                  ["tap HBPanel.goOnBtn1\nwait 2\n", null]]) {
        const refusedNothing = await p3.evaluate((t) => window.paintbot.runScript(t), line);
        expect(refusedNothing === "", "refused: " + refusedNothing);
        status = await done();
        expect(status === "done", "script " + status + "\n  " + p3.lines.slice(-20).join("\n  "));
        if (next) await waitForButton(p3, next);
      }
      const d = await waitForState(p3, "level 2 by the script", playing(2), 10000);
      expect(d.record.Level === 2, "level " + d.record.Level);
      // A line the game cannot parse is refused with its number, before anything runs.
      const refused = await p3.evaluate(() => window.paintbot.runScript("wait 1\nfly away\n"));
      expect(/line 2/.test(refused), "refusal: " + refused);
      await ctx.close();
    });
  } finally {
    fs.rmSync(scriptFile, { force: true });
    await Promise.race([browser.close(), sleep(10000)]);
    try { browser.process().kill("SIGKILL"); } catch (e) { /* gone already */ }
    if (server) await server.close();
    fs.rmSync(profile, { recursive: true, force: true });
    clearTimeout(watchdog);
  }

  // What the site holds: the page's files as the server sends them (a .gz beside a file is what
  // goes out for it), the font inside paintbot.data, the program.
  const sizes = {};
  let total = 0;
  for (const f of fs.readdirSync(DIR)) {
    const p = path.join(DIR, f);
    if (!fs.statSync(p).isFile() || f.endsWith(".gz") || f === "font.otf" || f.startsWith(".") || !/\.(html|css|js|wasm|data|webmanifest|png)$/.test(f)) continue;
    const gz = p + ".gz";
    const z = fs.existsSync(gz) ? fs.statSync(gz).size : Math.min(zlib.gzipSync(fs.readFileSync(p), { level: 6 }).length, fs.statSync(p).size);
    sizes[f] = z;
    total += z;
  }
  const wasm = fs.statSync(path.join(DIR, "paintbot.wasm")).size, font = fs.statSync(path.join(DIR, "font.otf")).size;
  console.log(`     figure: site gzipped ${mb(total)}; paintbot.wasm ${mb(wasm)} (${mb(sizes["paintbot.wasm"])} gzipped), ` +
              `paintbot.data ${mb(sizes["paintbot.data"])} gzipped, font subset ${mb(font)}`);
  await check("the page's sizes keep their budget (site 8 MB gzipped, wasm 4 MB, font 2 MB)", async () => {
    expect(total <= 8 * 1048576 && wasm <= 4 * 1048576 && font <= 2 * 1048576,
           `site ${mb(total)}, wasm ${mb(wasm)}, font ${mb(font)}`);
  });

  const failed = results.filter((r) => !r[1]).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
})().catch((e) => { console.error(e); console.log("0 passed, 1 failed"); process.exit(1); });
