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
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.round(canvas.clientWidth * ratio);
    const h = Math.round(canvas.clientHeight * ratio);
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      if (window.Module && Module.paintbotResize) Module.paintbotResize(w, h, ratio);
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
    post(objectName, methodName, text) {
      const a = [String(objectName), String(methodName), text === undefined || text === null ? "" : String(text)];
      if (!window.paintbot.ready) early.push(a);
      else deliver(...a);
    },
    quit() {
      if (window.Module && Module.pauseMainLoop) Module.pauseMainLoop();
      showNotice("游戏已退出");
    },
  };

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
  const params = new URLSearchParams(location.search);
  window.Module = Object.assign(window.Module || {}, {
    canvas,
    arguments: params.has("script") ? ["--script", params.get("script")] : [],
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    setStatus: (t) => { if (t) loading.textContent = t; },
    onRuntimeInitialized() {
      loading.hidden = true;
      window.paintbot.ready = true;
      while (early.length) deliver(...early.shift());
    },
    onAbort(what) { showNotice("游戏出错了：" + what); },
  });

  checkStorage().then((ok) => {
    Module.paintbotStorage = ok;
    if (!ok) showNotice("此浏览器无法保存进度：关闭页面后游戏记录不会保留");
    const s = document.createElement("script");
    s.src = "paintbot.js";
    s.onerror = () => { loading.textContent = "无法加载游戏"; };
    document.body.appendChild(s);
  });

  // --- offline ----------------------------------------------------------------------------------
  if ("serviceWorker" in navigator && (location.protocol === "https:" || location.hostname === "localhost" ||
                                      location.hostname === "127.0.0.1")) {
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn("service worker: " + e));
  }
})();
