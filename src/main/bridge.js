/*
 * The page bridge of every window: speech over the native commands and the
 * launcher scope guard. It is appended to the window's init template (which
 * sets `__LV_PANEL_URL`) and runs at document start in the top frame, after
 * the page API, before any script of the page.
 *
 * Two independent parts, each guarding itself against a second copy in the
 * same document. Neither writes to the console nor lets an error reach the
 * page; beyond their globals, the message listener and the guard's redirect,
 * they change nothing in the page.
 *
 * The build writes the platform domain into this file (a CMake placeholder),
 * so the text below is a template until then.
 */

/*
 * Speech bridge. Panels ask the frame above them for native speech with
 * "lumvo.tts.*" window messages; in the shell the panel is the top frame, so
 * what it posts to its parent arrives here, at its own window.
 */
(function () {
  'use strict';
  if (window.__LUMVO_DESKTOP_BRIDGE_INSTALLED__) return;
  window.__LUMVO_DESKTOP_BRIDGE_INSTALLED__ = true;
  window.__LUMVO_DESKTOP__ = true;

  var PLATFORM_DOMAIN = '@LUMVO_PLATFORM_DOMAIN@';
  var MESSAGE_PREFIX = 'lumvo.tts.';
  var MAX_TEXT = 400;
  var DEFAULT_LANG = 'fa-IR';
  var DEFAULT_RATE = 1.0;
  var MAX_RATE = 2;

  var nativeTtsProbed = false;
  var nativeTtsAvailable = false;

  function originAccepted(origin) {
    if (origin === location.origin) return true;
    var host;
    try {
      host = new URL(origin).hostname;
    } catch (e) {
      return false;
    }
    return (
      host === PLATFORM_DOMAIN ||
      host.endsWith('.' + PLATFORM_DOMAIN) ||
      host === 'localhost' ||
      host === '127.0.0.1'
    );
  }

  // The page API is looked up on every call: null when it is not there or
  // throws at once, else whatever it returns (a promise of the reply).
  function invoke(cmd, args) {
    try {
      var shell = window.__SHELL__;
      if (!shell || !shell.core || !shell.core.invoke) return null;
      return shell.core.invoke(cmd, args);
    } catch (e) {
      return null;
    }
  }

  // One real probe per document. Until it has resolved, later callers get the
  // stored answer, which is still false: their speech is dropped, not queued.
  function probeNativeTts() {
    if (nativeTtsProbed) return Promise.resolve(nativeTtsAvailable);
    nativeTtsProbed = true;
    var reply = invoke('tts_available', {});
    if (!reply || typeof reply.then !== 'function') {
      nativeTtsAvailable = false;
      return Promise.resolve(false);
    }
    return Promise.resolve(reply).then(
      function (available) {
        nativeTtsAvailable = !!available;
        return nativeTtsAvailable;
      },
      function () {
        nativeTtsAvailable = false;
        return false;
      }
    );
  }

  // The first MAX_TEXT units, less the first half of a surrogate pair that the
  // cut splits: a lone surrogate cannot travel as JSON to the native side, so
  // keeping it would drop the whole text there.
  function cutText(text) {
    var cut = text.slice(0, MAX_TEXT);
    var last = cut.charCodeAt(cut.length - 1);
    if (cut.length < text.length && last >= 0xd800 && last <= 0xdbff) cut = cut.slice(0, -1);
    return cut;
  }

  function speak(data) {
    var text = typeof data.text === 'string' ? cutText(data.text).trim() : '';
    if (!text) return;
    var lang = typeof data.lang === 'string' ? data.lang : DEFAULT_LANG;
    var rate = data.rate;
    if (!(typeof rate === 'number' && rate > 0 && rate <= MAX_RATE)) rate = DEFAULT_RATE;
    probeNativeTts().then(function (available) {
      // The outcome of speaking is the native side's; it is not looked at.
      if (available) invoke('tts_speak', { text: text, lang: lang, rate: rate });
    });
  }

  function answerPing(event) {
    var source = event.source || window;
    var targetOrigin = event.origin === 'null' ? '*' : event.origin;
    probeNativeTts().then(function (available) {
      if (!available) return;
      try {
        source.postMessage({ type: 'lumvo.tts.pong' }, targetOrigin);
      } catch (e) {
        // The sender is gone or cannot be posted to: it simply gets no answer.
      }
    });
  }

  window.addEventListener('message', function (event) {
    var data = event.data;
    if (!data || typeof data.type !== 'string' || data.type.indexOf(MESSAGE_PREFIX) !== 0) return;
    if (!originAccepted(event.origin)) return;
    switch (data.type) {
      case 'lumvo.tts.speak':
        speak(data);
        break;
      case 'lumvo.tts.stop':
        if (nativeTtsAvailable) invoke('tts_stop', {});
        break;
      case 'lumvo.tts.ping':
        answerPing(event);
        break;
      default:
        // Our own pong and types of later versions land here.
        break;
    }
  });
})();

/*
 * Launcher scope guard. A window shows its own panel: when the top frame lands
 * on the launcher's entry page of the panel's origin, it goes back to the
 * start address. Two brakes stop a loop: a bounce count in session storage
 * and, where that storage cannot be used, a count carried in the address.
 */
(function () {
  'use strict';
  if (window.__LV_SCOPE_GUARD__) return;
  window.__LV_SCOPE_GUARD__ = true;

  // Query parameters of sign-in and hand-off steps, which must run undisturbed.
  var KEEP_PARAMS = ['auth', 'next', 'redirect', 'share', 'lumvo_sso', 'signin', 'login', 'ticket'];
  var LAUNCHER_ENTRY_PATHS = ['', '/', '/index.html', '/index.htm', '/home'];
  var PANEL_PATH = /^\/app\/([^/]+)/;
  // The platform's browser panel opens any address, so it is never held in.
  var BROWSER_PANEL = '/app/browser';

  var BOUNCE_KEY = 'lumvo.scope.bounce';
  var BOUNCE_WINDOW_MS = 15000;
  var MAX_BOUNCES = 3;
  var BOUNCE_PARAM = 'lvb';
  var BOUNCE_PARAM_SEEN = /[?&]lvb=(\d+)/;
  var MAX_PARAM_BOUNCES = 2;

  function parse(text) {
    try {
      return new URL(text);
    } catch (e) {
      return null;
    }
  }

  // Origins compared as the URL parser gives them; an opaque origin ("null")
  // is the same as no other.
  function sameOrigin(a, b) {
    return a.origin !== 'null' && a.origin === b.origin;
  }

  function isLauncherEntry(path) {
    return LAUNCHER_ENTRY_PATHS.indexOf(path) >= 0;
  }

  // Where the window must go back to from `here`, or '' to leave it alone.
  function scopeTarget(start, here, ref) {
    var startUrl = parse(start);
    var hereUrl = parse(here);
    if (!startUrl || !hereUrl) return '';
    if (!sameOrigin(hereUrl, startUrl)) return '';
    var panel = PANEL_PATH.exec(startUrl.pathname);
    if (!panel) return '';
    var own = '/app/' + panel[1];
    if (own === BROWSER_PANEL) return '';
    var path = hereUrl.pathname;
    if (path === own || path.indexOf(own + '/') === 0) return '';
    for (var i = 0; i < KEEP_PARAMS.length; i++) {
      if (hereUrl.searchParams.has(KEEP_PARAMS[i])) return '';
    }
    if (isLauncherEntry(path)) return startUrl.href;
    // Opened from the launcher's entry page, whatever panel this page is.
    var refUrl = ref ? parse(ref) : null;
    if (refUrl && sameOrigin(refUrl, startUrl) && isLauncherEntry(refUrl.pathname)) {
      return startUrl.href;
    }
    return '';
  }

  window.__lvScopeTarget = scopeTarget;

  function readReferrer() {
    try {
      var ref = document.referrer;
      return ref ? String(ref) : '';
    } catch (e) {
      return '';
    }
  }

  // Brake A. Returns false when the window has bounced often enough and stays;
  // throws when session storage cannot be used or holds something else.
  function countBounce() {
    var now = Date.now();
    var n = 0;
    var stored = sessionStorage.getItem(BOUNCE_KEY);
    if (typeof stored === 'string' && stored !== '') {
      var last = JSON.parse(stored);
      if (last && typeof last.t === 'number' && now - last.t < BOUNCE_WINDOW_MS && typeof last.n === 'number') {
        n = last.n | 0;
      }
    }
    if (n >= MAX_BOUNCES) return false;
    sessionStorage.setItem(BOUNCE_KEY, JSON.stringify({ n: n + 1, t: now }));
    return true;
  }

  // Brake B: the count travels in the address instead.
  function bounceByParam(target, here) {
    var seen = BOUNCE_PARAM_SEEN.exec(here);
    var count = seen ? Number(seen[1]) | 0 : 0;
    if (count >= MAX_PARAM_BOUNCES) return;
    var next = new URL(target);
    next.searchParams.set(BOUNCE_PARAM, String(count + 1));
    location.replace(next.href);
  }

  try {
    if (window.top !== window) return;
    var start = window.__LV_PANEL_URL;
    if (typeof start !== 'string' || start === '') return;
    var here = String(location.href);
    var target = scopeTarget(start, here, readReferrer());
    if (!target) return;
    var counted;
    try {
      counted = countBounce();
    } catch (e) {
      bounceByParam(target, here);
      return;
    }
    // replace, so that the launcher page leaves no history entry.
    if (counted) location.replace(target);
  } catch (e) {
    // The guard gives up for this document; the page goes on as it is.
  }
})();
