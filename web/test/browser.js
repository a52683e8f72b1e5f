// Drives a page in Debian's chromium the way a phone would: a phone-sized viewport with touch,
// the page's console collected, screenshots on demand. Also a small static server on loopback
// for the tests that need no game clock.
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");
const zlib = require("zlib");
const puppeteer = require("puppeteer-core");

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

function chromiumPath() {
  for (const p of [process.env.CHROMIUM, "/usr/bin/chromium", "/usr/bin/chromium-browser"]) {
    if (p && fs.existsSync(p)) return p;
  }
  throw new Error("chromium is not installed (scripts/web.sh setup installs it)");
}

async function launch(opts = {}) {
  const args = ["--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--ignore-gpu-blocklist",
    "--autoplay-policy=no-user-gesture-required", "--no-first-run", "--no-default-browser-check"];
  // Chromium refuses to start its sandbox as root; an ordinary user keeps it.
  if (typeof process.getuid === "function" && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    userDataDir: opts.userDataDir,
    protocolTimeout: 60000,
  });
  return browser;
}

// A new page with the phone's viewport and every console line kept in page.lines.
async function phonePage(browser, viewport = PHONE) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.setUserAgent("Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) " +
    "Chrome/120.0 Mobile Safari/537.36");
  page.lines = [];
  page.on("console", (m) => page.lines.push(m.type() + ": " + m.text()));
  page.on("pageerror", (e) => page.lines.push("pageerror: " + e.message));
  return page;
}

// Resolves when a console line matches, or rejects after timeoutMs with the lines seen.
async function waitForLine(page, pattern, timeoutMs = 15000) {
  const re = pattern instanceof RegExp ? pattern : new RegExp(pattern.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"));
  const start = Date.now();
  for (;;) {
    const hit = page.lines.find((l) => re.test(l));
    if (hit) return hit;
    if (Date.now() - start > timeoutMs) {
      throw new Error(`no console line matched ${re} in ${timeoutMs} ms; seen:\n  ` + page.lines.join("\n  "));
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

// A swipe with one finger, through the DevTools touch events (as a phone's touch screen sends them).
async function swipe(page, from, to, steps = 8) {
  const cdp = await page.createCDPSession();
  const point = (p) => [{ x: p.x, y: p.y, id: 0, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point(from) });
  for (let i = 1; i <= steps; ++i) {
    const p = { x: from.x + (to.x - from.x) * i / steps, y: from.y + (to.y - from.y) * i / steps };
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: point(p) });
    await new Promise((r) => setTimeout(r, 16));
  }
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
}

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".css": "text/css; charset=utf-8",
  ".json": "application/json", ".webmanifest": "application/manifest+json", ".wasm": "application/wasm",
  ".png": "image/png", ".data": "application/octet-stream", ".otf": "font/otf", ".txt": "text/plain; charset=utf-8",
};

// Serves the folders of `roots` (the first that has the file wins) on 127.0.0.1 at a free port.
// `overrides` maps a request path ("/paintbot.js") to a file, `routes` a path to a function
// answering its text (no-store). Resolves to {url, close()}.
function serve(roots, overrides = {}, routes = {}) {
  roots = roots.map((r) => path.resolve(r));
  const server = http.createServer((req, res) => {
    let p = decodeURIComponent(new URL(req.url, "http://x").pathname);
    if (routes[p]) {
      res.writeHead(200, { "Content-Type": "text/plain; charset=utf-8", "Cache-Control": "no-store" });
      res.end(routes[p]());
      return;
    }
    if (p.endsWith("/")) p += "index.html";
    let file = overrides[p];
    if (!file) {
      for (const r of roots) {
        const f = path.resolve(r, "." + p);
        if ((f === r || f.startsWith(r + path.sep)) && fs.existsSync(f) && fs.statSync(f).isFile()) { file = f; break; }
      }
    }
    if (!file) { res.writeHead(404, { "Content-Type": "text/plain" }); res.end("not found\n"); return; }
    const type = TYPES[path.extname(file)] || "application/octet-stream";
    let body = fs.readFileSync(file);
    const headers = { "Content-Type": type, "Cache-Control": "no-cache" };
    if (/\bgzip\b/.test(req.headers["accept-encoding"] || "")) { body = zlib.gzipSync(body); headers["Content-Encoding"] = "gzip"; }
    headers["Content-Length"] = body.length;
    res.writeHead(200, headers);
    res.end(body);
  });
  const sockets = new Set();
  server.on("connection", (s) => { sockets.add(s); s.on("close", () => sockets.delete(s)); });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => {
    resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      close: () => new Promise((r) => { for (const s of sockets) s.destroy(); server.close(() => r()); }),
    });
  }));
}

// The game's frame times over the next `ms` of page time: {frame, draw, present}, in
// milliseconds, only the frames drawn in that window (counted by the page, so that older frames
// of the game's last 600 are left out).
async function frameTimesFor(page, ms) {
  await page.evaluate(() => {
    window.frameWindow = { frames: 0, on: true };
    const tick = () => { if (!frameWindow.on) return; frameWindow.frames++; requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  await new Promise((resolve) => setTimeout(resolve, ms));
  return page.evaluate(() => {
    frameWindow.on = false;
    const t = window.paintbot.frameTimes(), n = Math.min(frameWindow.frames, t.frame.length);
    return { frame: t.frame.slice(-n), draw: t.draw.slice(-n), present: t.present.slice(-n) };
  });
}

module.exports = { PHONE, launch, phonePage, waitForLine, swipe, serve, frameTimesFor };
