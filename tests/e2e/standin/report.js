// Page-side helper of the stand-in, inlined as the first script of every page it serves.
// report(name, value) posts {name, value, href} to /__report of the page's own origin;
// lvSnapshot() describes what the page can see of the desktop shell at the moment it is called.
(function () {
  "use strict";
  function send(name, value) {
    var body;
    try {
      body = JSON.stringify({
        name: String(name),
        value: value === undefined ? null : value,
        href: String(location.href)
      });
    } catch (e) {
      body = JSON.stringify({ name: String(name), value: "unserialisable: " + e, href: String(location.href) });
    }
    try {
      var xhr = new XMLHttpRequest();
      xhr.open("POST", "/__report", true);
      xhr.setRequestHeader("Content-Type", "text/plain");
      xhr.send(body);
    } catch (e) { /* nothing to report to */ }
  }
  function typed(read) {
    try {
      var v = read();
      var t = typeof v;
      if (t === "string" || t === "number" || t === "boolean") return { type: t, value: v };
      if (v === null) return { type: "null", value: null };
      if (t === "undefined") return { type: t, value: null };
      return { type: t, value: String(v) };
    } catch (e) {
      return { type: "throws", value: String(e) };
    }
  }
  function snapshot() {
    var globals = [];
    try {
      globals = Object.getOwnPropertyNames(window).filter(function (k) {
        return /^(__LV|__LUMVO|__lv|__SHELL)/.test(k);
      }).sort();
    } catch (e) { /* keep empty */ }
    return {
      href: String(location.href),
      origin: String(location.origin),
      title: document.title,
      readyState: document.readyState,
      referrer: document.referrer,
      panelUrl: typed(function () { return window.__LV_PANEL_URL; }),
      bootLang: typed(function () { return window.__LV_BOOT_LANG; }),
      isShell: typed(function () { return window.isShell; }),
      lumvoDesktop: typed(function () { return window.__LUMVO_DESKTOP__; }),
      shell: typed(function () { return window.__SHELL__; }),
      globals: globals,
      userAgent: navigator.userAgent
    };
  }
  window.report = send;
  window.lvReport = send;
  window.lvSnapshot = snapshot;
})();
