// Starts the game on the page: sizes the canvas to the phone (with its pixel ratio), keeps the
// page from scrolling or zooming, gives the host bridge its way back into the game, registers the
// service worker for offline starts and loads the game (paintbot.js and its .wasm and .data).
(function () {
  "use strict";
  const canvas = document.getElementById("canvas");
  const loading = document.getElementById("loading");
  const notice = document.getElementById("notice");

  function showNotice(text) {
    notice.textContent = text;
    notice.hidden = false;
  }

  // --- the canvas at the device's size ----------------------------------------------------------
  // The game reads the canvas' pixel size; CSS keeps it at the phone's width and height.
  // The game's pictures are drawn for a 720 x 1280 screen: past that a sharper canvas costs every
  // frame more pixels to fill (the renderer is software) and shows nothing finer.
  const MAX_SIDE = 1280;
  function pixelRatio() {
    const side = Math.max(canvas.clientWidth, canvas.clientHeight, 1);
    return Math.max(1, Math.min(window.devicePixelRatio || 1, MAX_SIDE / side));
  }
  function fit() {
    const ratio = pixelRatio();
    const w = Math.round(canvas.clientWidth * ratio);
    const h = Math.round(canvas.clientHeight * ratio);
    if (window.Module && Module.paintbotResize) {
      // The game owns the canvas once it runs; after SDL's own resize handling, which would put
      // it back at CSS pixels.
      setTimeout(() => Module.paintbotResize(w, h), 0);
    } else if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
  }
  window.addEventListener("resize", fit);
  window.addEventListener("orientationchange", fit);
  fit();

  // No page gestures while playing: no pinch zoom, no double-tap zoom, no pull-to-refresh.
  const stop = (ev) => { if (ev.cancelable) ev.preventDefault(); };
  document.addEventListener("gesturestart", stop, { passive: false });
  document.addEventListener("dblclick", stop, { passive: false });
  document.addEventListener("touchmove", (ev) => { if (ev.target === canvas || ev.touches.length > 1) stop(ev); }, { passive: false });

  // --- host → game ------------------------------------------------------------------------------
  // Answers that arrive before the game is running wait here, in order.
  const early = [];
  function deliver(object, method, text) {
    if (Module.paintbotReceive) Module.paintbotReceive(object, method, text);
    else Module.ccall("paintbot_post", null, ["string", "string", "string"], [object, method, text]);
  }
  window.paintbot = {
    ready: false,
    pixelRatio,
    post(objectName, methodName, text) {
      const a = [String(objectName), String(methodName), text === undefined || text === null ? "" : String(text)];
      if (!window.paintbot.ready) early.push(a);
      else deliver(...a);
    },
    quit() {
      if (window.Module && Module.pauseMainLoop) Module.pauseMainLoop();
      showNotice("游戏已退出");
    },
    // Automation and inspection (the browser test uses them; see docs/WEB.md).
    runScript(text) { return call("paintbot_run_script", "string", ["string"], [String(text)]); },
    scriptStatus() { return call("paintbot_script_status", "string", [], []); },
    dumpState() { return call("paintbot_dump_state", "string", [], []); },
    frameTimes() { return JSON.parse(call("paintbot_frame_stats", "string", [], []) || "{}"); },
    back() { call("paintbot_back", null, [], []); },
    // Where a button named like a script's tap path is, in CSS pixels of the page; null if none.
    where(path) {
      const t = call("paintbot_where", "string", ["string"], [String(path)]);
      if (!t) return null;
      const [x, y] = t.split(" ").map(Number);
      const r = canvas.getBoundingClientRect();
      return { x: r.left + x * r.width / canvas.width, y: r.top + y * r.height / canvas.height };
    },
  };
  function call(name, ret, types, args) {
    if (!window.paintbot.ready) throw new Error("the game is not running yet");
    return Module.ccall(name, ret, types, args);
  }

  // --- the back key -----------------------------------------------------------------------------
  // The page's back (a phone's back gesture or button) is the game's back key; the page stays.
  function armBack() {
    if (!history.state || !history.state.paintbot) history.pushState({ paintbot: true }, "");
  }
  window.addEventListener("popstate", () => {
    if (window.paintbot.ready) window.paintbot.back();
    armBack();
  });

  // --- audio ------------------------------------------------------------------------------------
  // Browsers start sound only after a tap; the first one wakes the game's audio.
  function unlockAudio() {
    const ctx = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === "suspended") ctx.resume();
    if (ctx && ctx.state === "running") {
      for (const t of ["touchend", "mousedown", "keydown"]) window.removeEventListener(t, unlockAudio, true);
    }
  }
  for (const t of ["touchend", "mousedown", "keydown"]) window.addEventListener(t, unlockAudio, true);

  // --- storage ----------------------------------------------------------------------------------
  // Without IndexedDB (some private modes) the game still plays, but the record lives only as long
  // as the page.
  function checkStorage() {
    return new Promise((resolve) => {
      let req;
      try { req = indexedDB.open("paintbot-probe"); } catch (e) { resolve(false); return; }
      req.onsuccess = () => { req.result.close(); resolve(true); };
      req.onerror = () => resolve(false);
    });
  }

  // --- the game module --------------------------------------------------------------------------
  // ?script=NAME runs an automation script served beside the page (same origin only).
  const params = new URLSearchParams(location.search);
  function fetchScript() {
    if (!params.has("script")) return Promise.resolve(null);
    const url = new URL(params.get("script"), location.href);
    if (url.origin !== location.origin) return Promise.reject(new Error("a script must come from the page's own site"));
    return fetch(url).then((r) => { if (!r.ok) throw new Error(url.pathname + ": HTTP " + r.status); return r.text(); });
  }

  // The data folder lives in IndexedDB: read back before the game starts, written by the game
  // after each save (it asks FS.syncfs itself).
  function mountData(script) {
    const FS = Module.FS;
    FS.mkdir("/data");
    if (script !== null) FS.writeFile("/script.txt", script);
    if (!Module.paintbotStorage) return;
    FS.mount(FS.filesystems.IDBFS, {}, "/data");
    Module.addRunDependency("paintbot-data");
    FS.syncfs(true, (err) => {
      if (err) {
        console.warn("paintbot: the saved record cannot be read: " + err);
        Module.paintbotStorage = false;
        showNotice(NO_STORAGE);
      }
      Module.removeRunDependency("paintbot-data");
    });
  }
  const NO_STORAGE = "此浏览器无法保存进度：关闭页面后游戏记录不会保留";

  function start(script) {
    window.Module = Object.assign(window.Module || {}, {
      canvas,
      arguments: script !== null ? ["--script", "/script.txt"] : [],
      print: (t) => console.log(t),
      printErr: (t) => console.warn(t),
      setStatus: (t) => { if (t) loading.textContent = t; },
      preRun: [() => mountData(script)],
      onRuntimeInitialized() {
        loading.hidden = true;
        Module.paintbotResize = Module.paintbotResize || ((w, h) => Module.ccall("paintbot_resize", null, ["number", "number"], [w, h]));
        window.paintbot.ready = true;
        armBack();
        while (early.length) deliver(...early.shift());
      },
      onAbort(what) { showNotice("游戏出错了：" + what); },
    });
    const s = document.createElement("script");
    s.src = "paintbot.js";
    s.onerror = () => { loading.textContent = "无法加载游戏"; };
    document.body.appendChild(s);
  }

  Promise.all([checkStorage(), fetchScript().catch((e) => { console.error("paintbot: script: " + e.message); return null; })])
    .then(([ok, script]) => {
      window.Module = window.Module || {};
      Module.paintbotStorage = ok;
      if (!ok) showNotice(NO_STORAGE);
      start(script);
    });

  // --- offline ----------------------------------------------------------------------------------
  if ("serviceWorker" in navigator && (location.protocol === "https:" || location.hostname === "localhost" ||
                                      location.hostname === "127.0.0.1")) {
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn("service worker: " + e));
  }
})();
