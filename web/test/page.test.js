// The page without the game: phone layout, the simulated host's answers reaching the game, the
// service worker starting the page again with the server gone, and a screenshot that is not blank.
//   node web/test/page.test.js [OUTDIR]
"use strict";
const { spawnSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { PHONE, launch, phonePage, waitForLine, serve } = require("./browser");

const WEB = path.resolve(__dirname, "..");
const OUT = path.resolve(process.argv[2] || path.join(os.tmpdir(), "paintbot-page-test"));
const results = [];
async function check(name, fn) {
  try { await fn(); results.push([name, true]); console.log("ok   " + name); }
  catch (e) { results.push([name, false]); console.log("FAIL " + name + "\n     " + String(e.stack || e).split("\n").join("\n     ")); }
}
function expect(cond, what) { if (!cond) throw new Error(what); }

(async () => {
  fs.mkdirSync(OUT, { recursive: true });
  const icons = fs.mkdtempSync(path.join(os.tmpdir(), "paintbot-icons-"));
  const made = spawnSync("/usr/bin/python3", [path.join(WEB, "make-icon.py"), icons], { stdio: "inherit" });
  if (made.status !== 0) throw new Error("make-icon.py failed");
  let server = await serve([WEB, icons], { "/paintbot.js": path.join(__dirname, "stub-game.js") });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "paintbot-chromium-"));
  const browser = await launch({ userDataDir: profile });
  const page = await phonePage(browser);
  try {
    await check("the page starts the game on a phone", async () => {
      await page.goto(server.url, { waitUntil: "load" });
      await waitForLine(page, "stub: ready");
    });

    await check("the canvas fills the phone at its pixel ratio and the page does not scroll", async () => {
      const m = await page.evaluate(() => {
        const c = document.getElementById("canvas");
        window.scrollTo(0, 500);
        return { cw: c.width, ch: c.height, w: innerWidth, h: innerHeight, dpr: devicePixelRatio,
                 r: window.paintbot.pixelRatio(),
                 sw: document.documentElement.scrollWidth, sh: document.documentElement.scrollHeight, y: scrollY,
                 touch: getComputedStyle(document.body).touchAction };
      });
      expect(m.w === PHONE.width && m.dpr === PHONE.deviceScaleFactor, "viewport " + JSON.stringify(m));
      // The device's ratio, down to the game's 1280-pixel side at most.
      expect(m.r === Math.min(m.dpr, 1280 / m.h) && m.cw === Math.round(m.w * m.r) && m.ch === Math.round(m.h * m.r),
             "canvas " + JSON.stringify(m));
      expect(m.sw <= m.w && m.sh <= m.h && m.y === 0, "the page scrolls: " + JSON.stringify(m));
      expect(m.touch === "none", "touch-action " + m.touch);
    });

    await check("a tap starts a video whose countdown ends in the reward message", async () => {
      await page.evaluate(() => {
        window.paintbotHost.timing.video = 0.5;
        // Every overlay shown is told on the console, however short it lives.
        new MutationObserver((ms) => ms.forEach((m) => m.addedNodes.forEach((n) =>
          console.log("overlay " + n.dataset.kind + " " + n.textContent)))).observe(
          document.getElementById("host-layer"), { childList: true });
      });
      await page.touchscreen.tap(PHONE.width / 2, PHONE.height / 2);
      await waitForLine(page, "stub: touch 195,422");
      await waitForLine(page, /overlay rewardedVideo 视频广告\d 秒关闭/);
      await waitForLine(page, "stub: post AndroidHelper.AdCompleteCallbackAdd");
      expect((await page.$$(".host-overlay[data-kind=rewardedVideo]")).length === 0, "the video stayed");
    });

    await check("closing a video answers AdCloseCallback and pays nothing", async () => {
      await page.evaluate(() => { window.paintbotHost.timing.video = 30; window.paintbotHost.call("showRwAd", ["x"]); });
      await page.waitForSelector(".host-overlay[data-kind=rewardedVideo] button.close");
      const before = page.lines.filter((l) => l.includes("AdCompleteCallbackAdd")).length;
      await page.tap(".host-overlay[data-kind=rewardedVideo] button.close");
      await waitForLine(page, "stub: post AndroidHelper.AdCloseCallback");
      expect(page.lines.filter((l) => l.includes("AdCompleteCallbackAdd")).length === before, "a closed video paid");
    });

    await check("payouts answer in call order, once per key", async () => {
      await page.evaluate(() => {
        window.paintbotHost.call("wxTixian", ["0.3"]);
        window.paintbotHost.call("wxTixian", ["0.3"]);
        window.paintbotHost.call("wxTixian", [""]);
      });
      // The history tells what was paid when it is asked, as the desktop host's does.
      await waitForLine(page, "OnFaildCallback 参数错误");
      await page.evaluate(() => window.paintbotHost.call("wxTixianHistory", []));
      await waitForLine(page, /WeChat_AndroidHelps\.OnCompleteCallback \{"0\.3":1\}/);
      const answers = page.lines.filter((l) => l.includes("stub: post WeChat_AndroidHelps."))
        .map((l) => l.replace(/^.*WeChat_AndroidHelps\./, ""));
      expect(JSON.stringify(answers) === JSON.stringify(
        ["OnCompleteCallback 1", "OnFaildCallback 重复提现", "OnFaildCallback 参数错误", 'OnCompleteCallback {"0.3":1}']),
        "answers " + JSON.stringify(answers));
      const paid = await page.evaluate(() => window.paintbotHost.payouts);
      expect(JSON.stringify(paid) === '["0.3"]', "payouts " + JSON.stringify(paid));
      expect(await page.$(".host-overlay[data-kind=dialog]"), "no dialog with the payout");
    });

    await check("a screenshot of the page is not blank", async () => {
      const file = path.join(OUT, "page.png");
      await page.screenshot({ path: file });
      const colours = await page.evaluate(() => {
        const c = document.getElementById("canvas");
        const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
        const seen = new Set();
        for (let i = 0; i < d.length; i += 4 * 997) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
        return seen.size;
      });
      expect(fs.statSync(file).size > 2000 && colours >= 3, `screenshot ${file}: ${colours} colours`);
    });

    await check("with the server gone the page starts again from the service worker", async () => {
      await page.evaluate(() => navigator.serviceWorker.ready);
      // The worker keeps what passes through it: one visit under its control fills the cache.
      await page.reload({ waitUntil: "load" });
      await waitForLine(page, /stub: ready/);
      await server.close();
      server = null;
      page.lines.length = 0;
      await page.reload({ waitUntil: "load" });
      await waitForLine(page, "stub: ready");
    });
  } finally {
    await browser.close();
    if (server) await server.close();
    for (const d of [profile, icons]) fs.rmSync(d, { recursive: true, force: true });
  }
  const failed = results.filter((r) => !r[1]).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
})().catch((e) => { console.error(e); console.log("0 passed, 1 failed"); process.exit(1); });
