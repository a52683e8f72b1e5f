// The simulated host of the browser page: the same behaviour as the desktop player's host.
// Advertisements are overlays over the canvas (a rewarded video counts down and can be closed),
// sign-in and payouts succeed after a short delay with a dialog, "GetExtraParams" answers "3#2",
// analytics are kept in the page (window.paintbotHost.analytics, and localStorage across visits).
//
// The game calls   window.paintbotHost.call(method, argsArray)   and hears back through
//                  window.paintbot.post(objectName, methodName, text)   (boot.js defines it).
// A real host page defines its own window.paintbotHost before boot.js runs and leaves this file out.
(function () {
  "use strict";
  if (window.paintbotHost) return;  // a real host is already there

  const AD = "AndroidHelper";
  const WECHAT = "WeChat_AndroidHelps";
  const ANDROID_ID = "5a1d0c0ffee0b07e";
  const NICKNAME = "模拟玩家";
  // The server message of the real host's sample: nothing in the game reads it.
  const MESSAGE =
    '{"hongbaoSpeed":[{"waKey":"day7","hongbaoSpeed":1.265,"createdAt":""}],' +
    '"numericCalculate":{"loginDay":2,"loginType":1,"userLevel":1,"videoNum":0,"gateLevel":1,' +
    '"createdAt":"","updatedAt":""}}';
  const ANALYTICS_KEY = "paintbot.analytics";
  const ANALYTICS_CAP = 5000;  // lines kept in localStorage; the oldest go first

  const timing = { video: 5, interstitial: 1.5, splash: 2, answer: 0.8, dialog: 2.5 };

  const state = {
    overlays: [],    // {id, kind, position, text, remaining, buttons, x, y, width, height, el}
    pending: [],     // account answers in call order: {due, method, key, text, complete, dialog}
    payouts: [],     // payout keys paid, in order
    signedIn: false,
    coins: 0,
    messageWidth: 0,
    messageHeight: 0,
    nextOverlay: 1,
    now: 0,          // seconds of page time the host has run
  };

  let analytics = [];
  try { analytics = JSON.parse(localStorage.getItem(ANALYTICS_KEY) || "[]"); } catch (e) { analytics = []; }
  if (!Array.isArray(analytics)) analytics = [];

  function post(object, method, text) {
    if (window.paintbot && window.paintbot.post) window.paintbot.post(object, method, text === undefined ? "" : String(text));
    else console.warn("sim host: no game to answer " + object + "." + method);
  }
  const isStr = (v) => typeof v === "string";
  const isInt = (v) => typeof v === "number" && Number.isInteger(v);
  const isNum = (v) => typeof v === "number" && Number.isFinite(v);
  const strOr = (a, i) => (isStr(a[i]) ? a[i] : "");
  function fail(method, why) { console.warn("sim host: " + method + " " + why); }

  function appendAnalytics(line) {
    analytics.push(line);
    if (analytics.length > ANALYTICS_CAP) analytics.splice(0, analytics.length - ANALYTICS_CAP);
    try { localStorage.setItem(ANALYTICS_KEY, JSON.stringify(analytics)); } catch (e) { /* private mode: the page keeps them */ }
  }

  // --- overlays ---------------------------------------------------------------------------------
  const layer = () => document.getElementById("host-layer") || document.body;

  function render(o) {
    if (!o.el) {
      o.el = document.createElement("div");
      o.el.className = "host-overlay " + ({ banner: "banner", messageAd: "message", dialog: "dialog" }[o.kind] || "full");
      o.el.dataset.kind = o.kind;
      o.el.dataset.id = String(o.id);
      const text = document.createElement("div");
      text.className = "text";
      text.textContent = o.text;
      o.el.appendChild(text);
      if (o.remaining >= 0 && o.kind !== "dialog") {
        o.countdown = document.createElement("div");
        o.countdown.className = "countdown";
        o.el.appendChild(o.countdown);
      }
      for (const b of o.buttons) {
        const btn = document.createElement("button");
        btn.className = b;
        btn.dataset.button = b;
        btn.textContent = { close: "关闭", ok: "确定" }[b] || b;
        btn.addEventListener("click", (ev) => { ev.stopPropagation(); press(o.id, b); });
        o.el.appendChild(btn);
      }
      if (o.kind === "messageAd" && o.height > 0) o.el.style.height = o.height + "px";
      layer().appendChild(o.el);
    }
    if (o.countdown) o.countdown.textContent = Math.ceil(o.remaining) + " 秒";
  }

  function open(o) {
    o.id = state.nextOverlay++;
    o.buttons = o.buttons || [];
    state.overlays.push(o);
    render(o);
    return o.id;
  }
  function remove(o) {
    if (o.el) o.el.remove();
    state.overlays = state.overlays.filter((x) => x !== o);
  }
  function closeKind(kind) { state.overlays.filter((o) => o.kind === kind).forEach(remove); }
  function find(kind) { return state.overlays.find((o) => o.kind === kind) || null; }

  // A button of an overlay was pressed; false when there is no such overlay or button.
  function press(id, button) {
    const o = state.overlays.find((x) => x.id === id);
    if (!o || !o.buttons.includes(button)) return false;
    if (o.kind === "rewardedVideo") post(AD, "AdCloseCallback");
    if (o.kind === "interstitial") post(AD, "AdCompleteCallback");
    remove(o);
    return true;
  }

  // --- account answers --------------------------------------------------------------------------
  function account(method, key, text, complete, dialog) {
    // Answers keep the order of the calls: the game matches them to its requests in that order.
    let due = state.now + timing.answer;
    if (state.pending.length) due = Math.max(due, state.pending[state.pending.length - 1].due);
    state.pending.push({ due, method, key, text, complete, dialog });
  }
  function answer(p) {
    if (p.method === "wxTixian" && p.complete) {
      state.payouts.push(p.key);
      console.info("sim host: paid the withdrawal " + p.key);
    }
    if (p.dialog) open({ kind: "dialog", text: p.dialog, remaining: timing.dialog, buttons: ["ok"] });
    post(WECHAT, p.complete ? "OnCompleteCallback" : "OnFaildCallback", p.text);
  }

  // --- the calls --------------------------------------------------------------------------------
  function call(method, args) {
    args = Array.isArray(args) ? args : [];
    switch (method) {
      case "showRwAd":
        closeKind("rewardedVideo");  // the game's slot holds only the newest request
        open({ kind: "rewardedVideo", position: strOr(args, 0), text: "视频广告", remaining: timing.video, buttons: ["close"] });
        break;
      case "showIntAd":
        closeKind("interstitial");
        open({ kind: "interstitial", position: strOr(args, 0), text: "插屏广告", remaining: timing.interstitial, buttons: ["close"] });
        break;
      case "showSplash":
      case "MoNiSplash":
        closeKind("splash");
        open({ kind: "splash", text: method === "showSplash" ? "开屏广告" : "模拟开屏", remaining: timing.splash });
        break;
      case "showBanner":
        if (!find("banner")) open({ kind: "banner", text: "横幅广告", remaining: -1 });
        break;
      case "HideBanner": closeKind("banner"); break;
      case "showMessageAdWithDP":
        closeKind("messageAd");
        open({ kind: "messageAd", position: strOr(args, 0), text: "信息流广告", remaining: -1,
               x: isInt(args[1]) ? args[1] : -1, y: isInt(args[2]) ? args[2] : -1,
               width: state.messageWidth, height: state.messageHeight });
        post(AD, "ADMessageCallBack");
        break;
      case "hideMessageAd": closeKind("messageAd"); break;
      case "setMessageAdSize":
        if (!isInt(args[0]) || !isInt(args[1])) { fail(method, "wants two whole numbers"); break; }
        state.messageWidth = args[0];
        state.messageHeight = args[1];
        for (const o of state.overlays) if (o.kind === "messageAd") { o.width = args[0]; o.height = args[1]; }
        break;
      case "isCacheAd": post(AD, "AdReadyCallback"); break;
      case "hasRewardVideo": return true;
      case "getAndroidId": post(AD, "CallBackGetAndroid", ANDROID_ID); break;
      case "GetIndulgenceTime": post(AD, "CallBackIndulgenceTime", String(Math.floor(state.now))); break;
      case "GetExtraParams": post(AD, "CallBackAdMessage", "3#2"); break;
      case "umengOnEvent": {
        const line = { event: strOr(args, 0) };
        if (args.length > 1) line.label = strOr(args, 1);
        appendAnalytics(line);
        break;
      }
      case "levelStatistics": case "eventStatistics": case "TiXian_CountEvent": case "TiXian_LevelInfo":
        appendAnalytics({ method, args });
        break;
      case "TiXian_Login":
        appendAnalytics({ method, args });
        account(method, "", "1", true, "");
        break;
      case "wxLogin": case "GetWexinName_Url":
        state.signedIn = true;
        account(method, "", NICKNAME + "#" + host.avatarUrl + "#" + state.coins, true, method === "wxLogin" ? "微信登录成功" : "");
        break;
      case "IsWXLogin": account(method, "", state.signedIn ? "1" : "0", true, ""); break;
      case "hbCoin":
        if (!isInt(args[0]) || !isStr(args[1]) || !isNum(args[2])) {
          fail(method, "wants a level, a key and a progress");
          account(method, "", "参数错误", false, "");
        } else {
          state.coins = Math.round(Math.min(100, Math.max(0, args[2])) * 100);
          account(method, "", String(state.coins), true, "");
        }
        break;
      case "wxTixian": {
        const key = args[0];
        if (!isStr(key) || key === "") {
          fail(method, "wants a payout key");
          account(method, "", "参数错误", false, "");
        } else if (state.pending.some((p) => p.method === method && p.key === key && p.complete)) {
          fail(method, "asked again for " + key + " before the first was answered");
          account(method, "", "重复提现", false, "");
        } else {
          account(method, key, "1", true, "提现成功 " + key);
        }
        break;
      }
      case "wxTixianHistory": {
        const counts = new Map();
        for (const k of state.payouts) counts.set(k, (counts.get(k) || 0) + 1);
        account(method, "", "{" + [...counts].map(([k, n]) => '"' + k + '":' + n).join(",") + "}", true, "");
        break;
      }
      case "ToNiMingDeng": account(method, "", "1", true, ""); break;
      case "weixinShare1": account(method, "", "分享成功", true, "分享成功"); break;
      case "GetMessAge": account(method, "", MESSAGE, true, ""); break;
      case "CleanHbCoin": state.coins = 0; account(method, "", "0", true, ""); break;
      case "setVibrator": console.info("sim host: vibrate"); break;
      case "quit":
        console.info("sim host: quit");
        if (window.paintbot && window.paintbot.quit) window.paintbot.quit();
        break;
      default:
        console.info("sim host: " + String(method).slice(0, 80) + " has no simulated answer");
    }
    return false;
  }

  // The wake-up reward (F5 on the desktop; here F5 too, or paintbotHost.wakeUp()).
  function wakeUp() {
    console.info("sim host: wake-up reward");
    post(AD, "AdCompleteGameAwake");
  }

  // The host's clock: real page time, paused with the page (as a video would be).
  let last = null;
  function tick(t) {
    let dt = last === null ? 0 : (t - last) / 1000;
    last = t;
    if (!(dt >= 0) || !Number.isFinite(dt)) dt = 0;
    dt = Math.min(dt, 0.25);  // a tab coming back from the background does not skip a video
    state.now += dt;
    for (const o of [...state.overlays]) {
      if (o.remaining < 0) continue;
      o.remaining = Math.max(0, o.remaining - dt);
      if (o.remaining <= 0) {
        if (o.kind === "rewardedVideo") post(AD, "AdCompleteCallbackAdd");
        if (o.kind === "interstitial") post(AD, "AdCompleteCallback");
        remove(o);
      } else {
        render(o);
      }
    }
    while (state.pending.length && state.pending[0].due <= state.now) answer(state.pending.shift());
    requestAnimationFrame(tick);
  }
  requestAnimationFrame(tick);

  window.addEventListener("keydown", (ev) => {
    if (ev.key === "F5") { ev.preventDefault(); wakeUp(); }
  });

  const host = {
    name: "sim",
    call,
    press,
    wakeUp,
    timing,
    avatarUrl: new URL("icon-192.png", document.baseURI).href,
    get overlays() { return state.overlays.map(({ el, countdown, ...o }) => o); },
    get payouts() { return state.payouts.slice(); },
    get signedIn() { return state.signedIn; },
    get analytics() { return analytics.slice(); },
  };
  window.paintbotHost = host;
})();
