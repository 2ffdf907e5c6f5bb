// The window bridge (src/main/bridge.js): the speech bridge's message
// protocol over the page API, and the launcher scope guard's decision and its
// two brakes. Each page is a fresh vm context with the little of a browser
// that the bridge touches; the page API is a recorder whose replies the test
// gives.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { plain, settle } = require('./page_fixture');

const ROOT = path.join(__dirname, '..', '..');

// The build writes the platform domain into the bridge; here it is the
// build's default, read from where the build takes it.
function defaultPlatformDomain() {
  const cmake = fs.readFileSync(path.join(ROOT, 'CMakeLists.txt'), 'utf8');
  const host = /set\(LUMVO_PLATFORM_HOST "([^"]+)"/.exec(cmake);
  assert.ok(host, 'LUMVO_PLATFORM_HOST default not found in CMakeLists.txt');
  return host[1].slice(host[1].indexOf('.') + 1);
}

const DOMAIN = defaultPlatformDomain();
const PLACEHOLDER = '@LUMVO_PLATFORM_DOMAIN@';
const TEMPLATE = fs.readFileSync(path.join(ROOT, 'src', 'main', 'bridge.js'), 'utf8');
const BRIDGE = TEMPLATE.split(PLACEHOLDER).join(DOMAIN);

const ORIGIN = `https://www.${DOMAIN}`;
const START = `${ORIGIN}/app/vantle?standalone=1&sv=1.0.0.13`;
const NOW = 1700000000000;

// Session storage of one window: it outlives the documents of the window.
function storage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem: (key, value) => void items.set(key, String(value)),
  };
}

const PAGE = String.raw`
  globalThis.window = globalThis;
  globalThis.URL = host.URL;
  globalThis.console = new Proxy({}, { get: (_, level) => (...args) => host.logs.push({ level, args }) });
  Date.now = () => host.now;

  const listeners = [];
  window.addEventListener = (type, listener) => listeners.push({ type, listener });
  window.postMessage = (message, targetOrigin) => host.record('window', message, targetOrigin);
  window.__dispatch = (event) => {
    for (const { type, listener } of listeners) if (type === 'message') listener(event);
  };
  window.__listenerCount = () => listeners.length;

  const top = host.top;
  Object.defineProperty(window, 'top', {
    get() {
      if (top === 'throws') throw new Error('top');
      return top === 'self' ? window : {};
    },
  });
  window.location = {
    href: host.href,
    origin: host.origin,
    replace(address) {
      if (host.replaceThrows) throw new Error('replace');
      host.replaced.push(String(address));
    },
  };
  window.document = {
    get referrer() {
      if (host.throws(host.referrer)) throw host.referrer;
      return host.referrer;
    },
  };
  Object.defineProperty(window, 'sessionStorage', {
    get() {
      if (host.throws(host.storage)) throw host.storage;
      return host.storage;
    },
  });

  if (host.throws(host.panelUrl)) {
    Object.defineProperty(window, '__LV_PANEL_URL', { get() { throw host.panelUrl; } });
  } else if (host.panelUrl !== undefined) {
    window.__LV_PANEL_URL = host.panelUrl;
  }
  if (host.shell === 'present') {
    window.__SHELL__ = { core: { invoke: (cmd, args) => host.invoke(cmd, args) } };
  } else if (host.shell === 'throws') {
    window.__SHELL__ = { core: { invoke() { throw new Error('invoke'); } } };
  } else if (host.shell === 'sync') {
    window.__SHELL__ = { core: { invoke: () => true } };
  }
`;

// A document of a window. `available`: how tts_available answers — true,
// false, 'reject' or 'pending' (the test settles it with `page.answer`).
function makePage({
  href = START,
  origin = new URL(href).origin,
  referrer = '',
  panelUrl,
  top = 'self',
  store = storage(),
  now = NOW,
  shell = 'present',
  available = true,
  replaceThrows = false,
  run = true,
} = {}) {
  const page = { calls: [], posted: [], replaced: [], logs: [], pending: [] };
  const host = {
    URL,
    href,
    origin,
    referrer,
    panelUrl,
    top,
    storage: store,
    now,
    shell,
    replaceThrows,
    logs: page.logs,
    replaced: page.replaced,
    // An Error given for a value makes reading it throw (checked here: the page has its own Error).
    throws: (value) => value instanceof Error,
    // Page objects as plain host data, for deepEqual across realms.
    record: (to, message, targetOrigin) => page.posted.push({ to, message: plain(message), targetOrigin }),
    invoke(cmd, args) {
      page.calls.push({ cmd, args: plain(args) });
      if (cmd !== 'tts_available') return Promise.resolve(null);
      if (available === 'pending') return new Promise((resolve) => page.pending.push(resolve));
      return available === 'reject' ? Promise.reject('refused') : Promise.resolve(available);
    },
  };
  const context = vm.createContext({ host });
  vm.runInContext(PAGE, context);
  page.window = context;
  page.store = store;
  page.runBridge = () => vm.runInContext(BRIDGE, context, { filename: 'bridge.js' });
  page.answer = (value) => page.pending.splice(0).forEach((resolve) => resolve(value));
  // A window message; `source` 'none' leaves it out, as for a message of no window.
  page.post = (data, { from = origin, source = 'frame' } = {}) => {
    const frame = { postMessage: (message, targetOrigin) => host.record('frame', message, targetOrigin) };
    context.__dispatch({ data, origin: from, source: source === 'none' ? null : source === 'frame' ? frame : source });
  };
  page.commands = (cmd) => page.calls.filter((call) => call.cmd === cmd);
  if (run) page.runBridge();
  return page;
}

// What the bridge passed to tts_speak for one speak message (null: nothing).
async function spoken(message) {
  const page = makePage();
  page.post({ type: 'lumvo.tts.ping' });
  await settle();
  page.post(Object.assign({ type: 'lumvo.tts.speak' }, message));
  await settle();
  const calls = page.commands('tts_speak');
  assert.ok(calls.length <= 1);
  return calls.length ? calls[0].args : null;
}

// --- install ---------------------------------------------------------------------------------

test('each part installs once per document and sets only its own globals', () => {
  const page = makePage({ panelUrl: START, href: `${ORIGIN}/` });
  assert.equal(page.window.__LUMVO_DESKTOP_BRIDGE_INSTALLED__, true);
  assert.equal(page.window.__LUMVO_DESKTOP__, true);
  assert.equal(page.window.__LV_SCOPE_GUARD__, true);
  assert.equal(typeof page.window.__lvScopeTarget, 'function');
  const scopeTarget = page.window.__lvScopeTarget;
  page.runBridge();
  assert.equal(page.window.__listenerCount(), 1);
  assert.equal(page.window.__lvScopeTarget, scopeTarget);
  assert.deepEqual(page.replaced, [START]);
  assert.deepEqual(page.logs, []);
});

test('a guard already set stops its own part only', () => {
  const speech = makePage({ run: false, panelUrl: START, href: `${ORIGIN}/` });
  speech.window.__LUMVO_DESKTOP_BRIDGE_INSTALLED__ = 1;
  speech.runBridge();
  assert.equal(speech.window.__listenerCount(), 0);
  assert.equal(speech.window.__LUMVO_DESKTOP__, undefined);
  assert.deepEqual(speech.replaced, [START]);

  const scope = makePage({ run: false, panelUrl: START, href: `${ORIGIN}/` });
  scope.window.__LV_SCOPE_GUARD__ = 'yes';
  scope.runBridge();
  assert.equal(scope.window.__lvScopeTarget, undefined);
  assert.deepEqual(scope.replaced, []);
  assert.equal(scope.window.__listenerCount(), 1);
});

// --- speech bridge: which messages count -----------------------------------------------------

test('origin test: own origin, the platform domain and its subdomains, localhost, 127.0.0.1', async () => {
  const cases = [
    [ORIGIN, true],
    [`https://${DOMAIN}`, true],
    [`https://vantle.${DOMAIN}`, true],
    [`https://a.b.${DOMAIN}`, true],
    [`http://a.b.${DOMAIN}:8080`, true],
    [`wss://x.${DOMAIN}`, true],
    ['http://localhost:3000', true],
    ['https://127.0.0.1:8443', true],
    ['https://foreign.example', false],
    [`https://evil-${DOMAIN}`, false],
    [`https://${DOMAIN}.evil.com`, false],
    [`https://x${DOMAIN}`, false],
    ['https://localhost.evil.com', false],
    ['https://127.0.0.2', false],
    ['null', false],
    ['', false],
    [DOMAIN, false],
  ];
  for (const [from, accepted] of cases) {
    const page = makePage();
    page.post({ type: 'lumvo.tts.ping' }, { from });
    await settle();
    assert.equal(page.commands('tts_available').length, accepted ? 1 : 0, from);
    assert.equal(page.posted.length, accepted ? 1 : 0, from);
  }
});

test('the own origin is taken as it is, even when it does not parse', async () => {
  const page = makePage({ href: 'about:blank', origin: 'null' });
  page.post({ type: 'lumvo.tts.ping' }, { from: 'null' });
  await settle();
  // Posting to an opaque origin needs the wildcard target.
  assert.deepEqual(page.posted, [{ to: 'frame', message: { type: 'lumvo.tts.pong' }, targetOrigin: '*' }]);
});

test('only data objects with a "lumvo.tts." type are looked at', async () => {
  const page = makePage();
  for (const data of [
    null,
    0,
    'lumvo.tts.ping',
    {},
    { type: 5 },
    { type: 'LUMVO.TTS.PING' },
    { type: 'lumvo.ttsping' },
    { type: 'x.lumvo.tts.ping' },
    { type: 'lumvo.tts.pong' },
    { type: 'lumvo.tts.later' },
  ]) {
    page.post(data);
  }
  await settle();
  assert.deepEqual(page.calls, []);
  assert.deepEqual(page.posted, []);
});

// --- speech bridge: the probe and ping -----------------------------------------------------

test('ping: one probe per document, a pong to the source with the sender origin as target', async () => {
  const page = makePage();
  const from = `https://a.b.${DOMAIN}`;
  page.post({ type: 'lumvo.tts.ping' }, { from });
  await settle();
  page.post({ type: 'lumvo.tts.ping' });
  page.post({ type: 'lumvo.tts.ping' }, { source: 'none' });
  await settle();
  assert.deepEqual(page.calls, [{ cmd: 'tts_available', args: {} }]);
  assert.deepEqual(page.posted, [
    { to: 'frame', message: { type: 'lumvo.tts.pong' }, targetOrigin: from },
    { to: 'frame', message: { type: 'lumvo.tts.pong' }, targetOrigin: ORIGIN },
    { to: 'window', message: { type: 'lumvo.tts.pong' }, targetOrigin: ORIGIN },
  ]);
  // A new document probes afresh.
  const next = makePage();
  next.post({ type: 'lumvo.tts.ping' });
  await settle();
  assert.equal(next.commands('tts_available').length, 1);
});

test('no native speech: no pong, ever, and no second probe', async () => {
  for (const [what, options] of [
    ['answers false', { available: false }],
    ['refused', { available: 'reject' }],
    ['answers a text', { available: '' }],
    ['no page API', { shell: 'none' }],
    ['page API throws', { shell: 'throws' }],
    ['page API answers without a promise', { shell: 'sync' }],
  ]) {
    const page = makePage(options);
    page.post({ type: 'lumvo.tts.ping' });
    await settle();
    page.post({ type: 'lumvo.tts.ping' });
    page.post({ type: 'lumvo.tts.speak', text: 'hello' });
    page.post({ type: 'lumvo.tts.stop' });
    await settle();
    assert.deepEqual(page.posted, [], what);
    assert.ok(page.calls.every((call) => call.cmd === 'tts_available'), what);
    assert.ok(page.calls.length <= 1, what);
    assert.deepEqual(page.logs, [], what);
  }
});

test('a failed pong post is ignored and later messages still work', async () => {
  const page = makePage();
  const broken = { postMessage() { throw new Error('gone'); } };
  page.post({ type: 'lumvo.tts.ping' }, { source: broken });
  await settle();
  page.post({ type: 'lumvo.tts.speak', text: 'after' });
  await settle();
  assert.equal(page.commands('tts_speak').length, 1);
});

test('speak and ping while the first probe is pending are dropped; stop only after a success', async () => {
  const page = makePage({ available: 'pending' });
  page.post({ type: 'lumvo.tts.stop' });
  page.post({ type: 'lumvo.tts.ping' });
  page.post({ type: 'lumvo.tts.speak', text: 'early' });
  page.post({ type: 'lumvo.tts.ping' }, { source: 'none' });
  page.post({ type: 'lumvo.tts.stop' });
  await settle();
  assert.deepEqual(page.calls.map((call) => call.cmd), ['tts_available']);
  page.answer(true);
  await settle();
  // Only the ping that started the probe is answered.
  assert.deepEqual(page.posted.map((post) => post.to), ['frame']);
  assert.deepEqual(page.commands('tts_speak'), []);
  page.post({ type: 'lumvo.tts.stop' });
  assert.deepEqual(page.commands('tts_stop'), [{ cmd: 'tts_stop', args: {} }]);
});

test('stop starts no probe and does nothing before a successful one', async () => {
  const page = makePage();
  page.post({ type: 'lumvo.tts.stop' });
  await settle();
  assert.deepEqual(page.calls, []);
  const refused = makePage({ available: 'reject' });
  refused.post({ type: 'lumvo.tts.ping' });
  await settle();
  refused.post({ type: 'lumvo.tts.stop' });
  assert.deepEqual(refused.commands('tts_stop'), []);
});

// --- speech bridge: what speak passes on -------------------------------------------------------

test('speak text: the first 400 UTF-16 units, then trimmed; blanks say nothing', async () => {
  const a = 'a';
  const face = '\u{1F600}';
  const cases = [
    ['500 units', a.repeat(500), a.repeat(400)],
    ['cut, then trimmed at both ends', '  ' + a.repeat(397) + ' ' + 'b'.repeat(100), a.repeat(397)],
    ['units, not code points', face.repeat(250), face.repeat(200)],
    // A lone surrogate would make the whole call fail as JSON on the native side.
    ['a pair cut in two loses its first half', a.repeat(399) + face, a.repeat(399)],
    ['a lone high surrogate before the cut stays', a.repeat(398) + face[0] + 'b', a.repeat(398) + face[0] + 'b'],
    ['inner blanks kept', ' a \n b ', 'a \n b'],
    ['Unicode blanks trimmed', '\u00a0\u2003x\u3000\ufeff', 'x'],
    ['blanks only', ' \n\t\u00a0 ', null],
    ['blanks up to the cut', ' '.repeat(400) + 'late', null],
    ['empty', '', null],
    ['not a text', 42, null],
    ['absent', undefined, null],
  ];
  for (const [what, text, expected] of cases) {
    const args = await spoken({ text });
    assert.equal(args === null ? null : args.text, expected, what);
  }
});

test('speak lang: a text as it is, else "fa-IR"', async () => {
  for (const [lang, expected] of [
    [undefined, 'fa-IR'],
    [null, 'fa-IR'],
    [7, 'fa-IR'],
    ['', ''],
    ['en_US', 'en_US'],
  ]) {
    assert.equal((await spoken({ text: 'x', lang })).lang, expected, String(lang));
  }
});

test('speak rate: a number above 0 and at most 2, else 1', async () => {
  for (const [rate, expected] of [
    [undefined, 1],
    [0, 1],
    [-1, 1],
    [2.5, 1],
    ['1', 1],
    [NaN, 1],
    [Infinity, 1],
    [2, 2],
    [0.05, 0.05],
    [1.5, 1.5],
  ]) {
    assert.deepEqual(await spoken({ text: 'x', rate }), { text: 'x', lang: 'fa-IR', rate: expected }, String(rate));
  }
});

// --- scope guard: the decision -----------------------------------------------------------------

const KEEP_PARAMS = ['auth', 'next', 'redirect', 'share', 'lumvo_sso', 'signin', 'login', 'ticket'];

test('scopeTarget decides step by step', () => {
  const O = ORIGIN;
  const cases = [
    // Unparsable addresses.
    ['not an address', `${O}/`, '', ''],
    [START, 'not an address', '', ''],
    ['', `${O}/`, '', ''],
    // Origins compared as the URL parser gives them.
    [START, `https://vantle.${DOMAIN}/`, '', ''],
    [START, `http://www.${DOMAIN}/`, '', ''],
    [START, `https://www.${DOMAIN}:8443/`, '', ''],
    [START, `https://www.${DOMAIN}:443/`, '', START],
    [START, `https://WWW.${DOMAIN.toUpperCase()}/`, '', START],
    [`https://WWW.${DOMAIN}:443/app/vantle`, `${O}/`, '', `${O}/app/vantle`],
    ['shell://localhost/app/vantle', 'shell://localhost/', '', ''],
    // The start address must be a panel.
    [O, `${O}/`, '', ''],
    [`${O}/`, `${O}/`, '', ''],
    [`${O}/app/`, `${O}/`, '', ''],
    [`${O}/app//vantle`, `${O}/`, '', ''],
    [`${O}/apps/vantle`, `${O}/`, '', ''],
    [`${O}/x/app/vantle`, `${O}/`, '', ''],
    [`${O}/app/vantle/deep?a=1#top`, `${O}/`, '', `${O}/app/vantle/deep?a=1#top`],
    // ... but not the browser panel.
    [`${O}/app/browser`, `${O}/`, '', ''],
    [`${O}/app/browser/tab?u=1`, `${O}/`, '', ''],
    [`${O}/app/browserx`, `${O}/`, '', `${O}/app/browserx`],
    // Inside the own panel, whatever the referrer.
    [START, `${O}/app/vantle`, `${O}/`, ''],
    [START, `${O}/app/vantle/settings?x=1`, `${O}/`, ''],
    [START, `${O}/app/vantlex`, '', ''],
    [START, `${O}/app/vantlex`, `${O}/`, START],
    // Sign-in and hand-off steps, even on an entry path or from the launcher.
    ...KEEP_PARAMS.map((name) => [START, `${O}/?${name}=1`, '', '']),
    [START, `${O}/api/sso/session?ticket=T&next=${encodeURIComponent(START)}`, `${O}/`, ''],
    [START, `${O}/?tab=1&login`, '', ''],
    [START, `${O}/?au%74h=1`, '', ''],
    [START, `${O}/?Auth=1`, '', START],
    [START, `${O}/?authx=1&x=auth`, '', START],
    [START, `${O}/#auth=1`, '', START],
    // Launcher entry paths.
    [START, O, '', START],
    ...['/', '/index.html', '/index.htm', '/home'].map((p) => [START, `${O}${p}?tab=games#x`, '', START]),
    [START, `${O}/home/`, '', ''],
    [START, `${O}/index.php`, '', ''],
    [START, `${O}/Home`, '', ''],
    // Opened from the launcher's entry page.
    [START, `${O}/app/other`, `${O}/`, START],
    [START, `${O}/app/other`, `${O}/index.html?x=1`, START],
    [START, `${O}/app/other`, `https://www.${DOMAIN}:443/home`, START],
    [START, `${O}/app/other`, `${O}/app/vantle`, ''],
    [START, `${O}/app/other`, `https://vantle.${DOMAIN}/`, ''],
    [START, `${O}/app/other`, `${O}:8443/`, ''],
    [START, `${O}/app/other`, 'garbage', ''],
    [START, `${O}/app/other`, '', ''],
  ];
  const scopeTarget = makePage().window.__lvScopeTarget;
  for (const [start, here, ref, expected] of cases) {
    assert.equal(scopeTarget(start, here, ref), expected, `${start} | ${here} | ${ref}`);
  }
});

// --- scope guard: the run ----------------------------------------------------------------------

const LAUNCHER = `${ORIGIN}/`;
const BOUNCE_KEY = 'lumvo.scope.bounce';

function land(options) {
  return makePage(Object.assign({ panelUrl: START, href: LAUNCHER }, options));
}

test('the guard runs in the top frame with a start address only', () => {
  for (const [what, options] of [
    ['in a frame', { top: 'other' }],
    ['top throws', { top: 'throws' }],
    ['no start address', { panelUrl: undefined }],
    ['empty start address', { panelUrl: '' }],
    ['start address not a text', { panelUrl: 5 }],
    ['start address throws', { panelUrl: new Error('read') }],
    ['not on the launcher', { href: `${ORIGIN}/app/other` }],
  ]) {
    const page = land(options);
    assert.deepEqual(page.replaced, [], what);
    assert.equal(page.store.items.size, 0, what);
    assert.deepEqual(page.logs, [], what);
  }
});

test('brake A: three bounces within 15 s of the last one, then the window stays', () => {
  const store = storage();
  const at = (now, options) => land(Object.assign({ store, now }, options)).replaced;
  assert.deepEqual(at(NOW), [START]);
  assert.deepEqual(JSON.parse(store.items.get(BOUNCE_KEY)), { n: 1, t: NOW });
  // The referrer rule counts as a landing too.
  assert.deepEqual(at(NOW + 14999, { href: `${ORIGIN}/app/other`, referrer: LAUNCHER }), [START]);
  assert.deepEqual(at(NOW + 20000), [START]);
  assert.deepEqual(JSON.parse(store.items.get(BOUNCE_KEY)), { n: 3, t: NOW + 20000 });
  assert.deepEqual(at(NOW + 20001), []);
  assert.deepEqual(at(NOW + 34999), []);
  assert.deepEqual(JSON.parse(store.items.get(BOUNCE_KEY)), { n: 3, t: NOW + 20000 });
  // 15 s after the last bounce the count starts again.
  assert.deepEqual(at(NOW + 35000), [START]);
  assert.deepEqual(JSON.parse(store.items.get(BOUNCE_KEY)), { n: 1, t: NOW + 35000 });
});

test('brake A reads the stored count leniently', () => {
  const recent = NOW - 1000;
  for (const [stored, stays, next] of [
    [`{"n":2,"t":${recent}}`, false, 3],
    [`{"n":2.9,"t":${recent}}`, false, 3],
    [`{"n":3,"t":${recent}}`, true],
    [`{"n":4294967299,"t":${recent}}`, true],
    [`{"n":4294967296,"t":${recent}}`, false, 1],
    [`{"n":-4,"t":${recent}}`, false, -3],
    [`{"n":"2","t":${recent}}`, false, 1],
    [`{"n":2,"t":"${recent}"}`, false, 1],
    [`{"n":2}`, false, 1],
    [`{"n":9,"t":${NOW - 15000}}`, false, 1],
    [`{"n":9,"t":${NOW + 60000}}`, true],
    ['null', false, 1],
    ['0', false, 1],
    ['[]', false, 1],
    ['', false, 1],
  ]) {
    const store = storage({ [BOUNCE_KEY]: stored });
    const page = land({ store });
    assert.deepEqual(page.replaced, stays ? [] : [START], stored);
    if (!stays) assert.deepEqual(JSON.parse(store.items.get(BOUNCE_KEY)), { n: next, t: NOW }, stored);
  }
});

function throwingStorage(method) {
  return Object.assign(storage(), { [method]: () => { throw new Error(method); } });
}

test('brake B: the count travels in "lvb" when session storage cannot be used', () => {
  const bad = () => storage({ [BOUNCE_KEY]: 'not json' });
  const withLvb = (n) => `${START}&lvb=${n}`;
  for (const [what, options, expected] of [
    ['not JSON', { store: bad() }, [withLvb(1)]],
    ['storage unreachable', { store: new Error('denied') }, [withLvb(1)]],
    ['getItem throws', { store: throwingStorage('getItem') }, [withLvb(1)]],
    ['setItem throws', { store: throwingStorage('setItem') }, [withLvb(1)]],
    ['lvb=1', { store: bad(), href: `${LAUNCHER}?lvb=1` }, [withLvb(2)]],
    ['lvb=2 stays', { store: bad(), href: `${LAUNCHER}?lvb=2` }, []],
    ['lvb=7 stays', { store: bad(), href: `${LAUNCHER}?x=1&lvb=7` }, []],
    ['after &', { store: bad(), href: `${LAUNCHER}?x=1&lvb=1` }, [withLvb(2)]],
    ['leading zeros', { store: bad(), href: `${LAUNCHER}?lvb=01` }, [withLvb(2)]],
    ['digits then more', { store: bad(), href: `${LAUNCHER}?lvb=1x` }, [withLvb(2)]],
    ['not right after ? or &', { store: bad(), href: `${LAUNCHER}?xlvb=5` }, [withLvb(1)]],
    ['no digit, then a later one', { store: bad(), href: `${LAUNCHER}?lvb=&lvb=2` }, []],
    ['no digit at all', { store: bad(), href: `${LAUNCHER}?lvb=x` }, [withLvb(1)]],
    ['in the fragment after ?', { store: bad(), href: `${LAUNCHER}#?lvb=2` }, []],
    ['32-bit conversion', { store: bad(), href: `${LAUNCHER}?lvb=4294967297` }, [withLvb(2)]],
    [
      'an lvb of the start address replaced',
      { store: bad(), panelUrl: `${ORIGIN}/app/vantle?lvb=9&x=1#f` },
      [`${ORIGIN}/app/vantle?lvb=1&x=1#f`],
    ],
  ]) {
    assert.deepEqual(land(options).replaced, expected, what);
  }
});

test('errors of the guard never reach the page', () => {
  for (const [what, options] of [
    ['replace throws', { replaceThrows: true }],
    ['replace throws under brake B', { replaceThrows: true, store: storage({ [BOUNCE_KEY]: '{' }) }],
    ['referrer throws', { href: `${ORIGIN}/app/other`, referrer: new Error('referrer') }],
  ]) {
    const page = land(options);
    assert.deepEqual(page.replaced, [], what);
    assert.deepEqual(page.logs, [], what);
  }
  // A referrer that cannot be read is an empty one: a launcher landing still goes back.
  assert.deepEqual(land({ referrer: new Error('referrer') }).replaced, [START]);
});

test('the platform domain is written in by the build, not typed into the bridge', () => {
  assert.equal(TEMPLATE.split(PLACEHOLDER).length, 2);
  assert.ok(!TEMPLATE.includes(DOMAIN), `bridge.js names ${DOMAIN} itself`);
});
