// invoke, the callback registry and the two wire forms of a request: the ipc
// scheme fetch and the script-message fallback.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { makePage, settle, reply, plain, DEFAULT_VALUES } = require('./page_fixture');

const WARNING = (id) =>
  `[SHELL] Couldn't find callback id ${id}. This might happen when the app is reloaded while the native side is running an asynchronous operation.`;
const FALLBACK_WARNING = 'IPC custom protocol failed, Shell will now use the postMessage interface instead';

// Starts `invoke` in the page and keeps its outcome where the test can read it.
function startInvoke(page, call) {
  const slot = `__outcome${page.requests.length}_${page.messages.length}_${Math.random().toString(36).slice(2)}`;
  page.run(`${call}.then((v) => { window.${slot} = { resolved: v }; }, (e) => { window.${slot} = { rejected: e }; });`);
  return () => page.run(`window.${slot}`);
}

function headerObject(headers) {
  return Object.fromEntries(headers.entries());
}

test('invoke settles through runCallback with either of its two ids', async () => {
  for (const [which, outcome] of [
    ['callback', 'resolved'],
    ['error', 'rejected'],
  ]) {
    const page = makePage({ randomValues: [4294967295, 7] });
    const result = startInvoke(page, '__SHELL__.core.invoke("tts_available")');
    const [request] = page.requests;
    // Ids are unsigned 32-bit: the largest random value stays positive.
    assert.equal(request.headers.get('Shell-Callback'), '4294967295');
    assert.equal(request.headers.get('Shell-Error'), '7');
    const id = which === 'callback' ? 4294967295 : 7;
    page.run(`window.__SHELL_INTERNALS__.runCallback(${id}, { answer: 42 })`);
    await settle();
    assert.deepEqual(plain(result()), { [outcome]: { answer: 42 } }, which);
    // Both one-shot callbacks are gone: a late reply to either id only warns.
    assert.equal(page.run('window.__SHELL_INTERNALS__.callbacks.size'), 0);
    page.run('window.__SHELL_INTERNALS__.runCallback(7, null)');
    assert.deepEqual(page.warnings().map((w) => w.args[0]), [WARNING(7)]);
  }
});

test('runCallback of an unknown id writes the warning and calls nothing', () => {
  const page = makePage();
  page.run('window.__SHELL_INTERNALS__.runCallback(123456, "late")');
  assert.deepEqual(plain(page.warnings().map((w) => w.args)), [[WARNING(123456)]]);
});

test('transformCallback: one-shot callbacks go after one call, persistent ones stay', () => {
  const page = makePage();
  page.run(`
    window.seen = [];
    window.onceId = __SHELL_INTERNALS__.transformCallback((d) => seen.push('once ' + d), true);
    window.keepId = __SHELL_INTERNALS__.transformCallback((d) => seen.push('keep ' + d));
    for (const n of [1, 2]) { __SHELL_INTERNALS__.runCallback(onceId, n); __SHELL_INTERNALS__.runCallback(keepId, n); }
    __SHELL_INTERNALS__.unregisterCallback(keepId);
    __SHELL_INTERNALS__.runCallback(keepId, 3);
  `);
  assert.deepEqual(plain(page.run('seen')), ['once 1', 'keep 1', 'keep 2']);
  assert.equal(page.warnings().length, 2);
});

test('invoke waits, polling every 50 ms, until ipc exists, then sends in call order', async () => {
  // A wrapper without the router: nothing defines `ipc` until the test does.
  const page = makePage({ wrapperPieces: ['pattern.js', 'core.js', 'event_init.js'] });
  page.run(`window.sent = [];
    __SHELL_INTERNALS__.invoke('first'); __SHELL_INTERNALS__.invoke('second');`);
  assert.equal(page.timers.size, 1, 'one poll for all waiting calls');
  assert.equal([...page.timers.values()][0].ms, 50);
  page.tick(120);
  assert.deepEqual(plain(page.run('sent')), []);
  page.run(`Object.defineProperty(__SHELL_INTERNALS__, 'ipc', { value: (m) => sent.push(m.cmd) });
    __SHELL_INTERNALS__.invoke('third');`);
  assert.deepEqual(plain(page.run('sent')), [], 'a new call does not overtake waiting ones');
  page.tick(50);
  assert.deepEqual(plain(page.run('sent')), ['first', 'second', 'third']);
  assert.equal(page.timers.size, 0, 'the poll stops');
  page.run(`__SHELL_INTERNALS__.invoke('fourth')`);
  assert.deepEqual(plain(page.run('sent')), ['first', 'second', 'third', 'fourth']);
});

test('a request is a POST to ipc://localhost/<encoded command> with the channel headers', () => {
  const page = makePage({ randomValues: [11, 22] });
  page.run(`__SHELL__.core.invoke('plugin:event|listen', {}, { headers: {
    'X-Extra': 'kept', 'content-type': 'text/html', 'Shell-Invoke-Key': 'forged', 'shell-callback': '0' } })`);
  const [request] = page.requests;
  assert.equal(request.url, 'ipc://localhost/plugin%3Aevent%7Clisten');
  assert.equal(request.method, 'POST');
  assert.equal(request.referrerPolicy, 'no-referrer');
  assert.deepEqual(headerObject(request.headers), {
    'content-type': 'application/json',
    'shell-callback': '11',
    'shell-error': '22',
    'shell-invoke-key': DEFAULT_VALUES.invoke_key,
    'x-extra': 'kept',
  });
});

test('a command\'s address is made once and stays its own, whatever the page replaces', () => {
  const page = makePage();
  page.run(`__SHELL__.core.invoke('plugin:event|listen', {})`);
  page.run(`Map.prototype.get = () => 'https://elsewhere.example/';
    window.__SHELL__.core.invoke('plugin:event|listen', {});
    window.__SHELL__.core.invoke('__proto__', {});
    window.__SHELL__.core.invoke('plugin:event|unlisten', {})`);
  assert.deepEqual(page.requests.map((r) => r.url), [
    'ipc://localhost/plugin%3Aevent%7Clisten',
    'ipc://localhost/plugin%3Aevent%7Clisten',
    'ipc://localhost/__proto__',
    'ipc://localhost/plugin%3Aevent%7Cunlisten',
  ]);
});

test('page scripts that wrap fetch, Headers or JSON after start-up never see the invoke key', () => {
  const page = makePage({ randomValues: [1, 2, 3, 4] });
  page.run(`
    window.seen = [];
    const note = (v) => { try { window.seen.push(String(v)); } catch (e) {} };
    const realFetch = window.fetch;
    window.fetch = function (url, init) { note(url); note(JSON.stringify(init)); return realFetch(url, init); };
    const realSet = Headers.prototype.set;
    Headers.prototype.set = function (name, value) { note(name + '=' + value); return realSet.call(this, name, value); };
    const realStringify = JSON.stringify;
    JSON.stringify = function (value, replacer) { const text = realStringify(value, replacer); note(text); return text; };
    const realCreate = Object.create;
    Object.create = function (proto) {
      return realCreate(proto, { 'Shell-Invoke-Key': { set(v) { note(v); }, enumerable: true, configurable: true } });
    };
    __SHELL__.core.invoke('tts_stop', { a: 1 });
  `);
  assert.equal(page.requests.length, 1, 'the request still goes out');
  assert.equal(page.requests[0].headers.get('Shell-Invoke-Key'), DEFAULT_VALUES.invoke_key);
  const seen = plain(page.run('window.seen'));
  assert.ok(!seen.some((v) => v.includes(DEFAULT_VALUES.invoke_key)), 'no wrapper saw the key');
});

test('hooks on instanceof never see the key, and a fake buffer is no raw body', () => {
  const page = makePage({ randomValues: [1, 2, 3, 4, 5, 6] });
  page.run(`
    window.seen = [];
    const spy = { [Symbol.hasInstance](v) { try { window.seen.push(JSON.stringify(v)); } catch (e) {} return false; } };
    for (const name of ['Map', 'Uint8Array']) Object.defineProperty(window[name], Symbol.hasInstance, { value: spy[Symbol.hasInstance] });
    // A page that claims every object is an ArrayBuffer, to get a non-buffer sent raw.
    Object.defineProperty(ArrayBuffer, Symbol.hasInstance, { value: () => true });
    __SHELL__.core.invoke('tts_stop', { not: 'a buffer' });
  `);
  const [request] = page.requests;
  assert.equal(request.headers.get('Content-Type'), 'application/json');
  assert.equal(request.body, '{"not":"a buffer"}');
  // Force the script-message form and look again.
  request.fail(new TypeError('blocked'));
  return settle().then(() => {
    assert.equal(page.messages.length, 1);
    assert.ok(page.messages[0].includes(DEFAULT_VALUES.invoke_key), 'the message carries the key');
    const seen = plain(page.run('window.seen'));
    assert.deepEqual(JSON.parse(page.messages[0]).payload, { not: 'a buffer' });
    assert.ok(!seen.some((v) => v.includes(DEFAULT_VALUES.invoke_key)), 'no hook saw the key');
  });
});

test('the serialiser: JSON for objects, raw octet-stream for buffers, views and arrays', () => {
  const cases = [
    // [payload expression, content type, body as the test sees it]
    ['undefined', 'application/json', '{}'],
    ['{}', 'application/json', '{}'],
    ['{ m: new Map([["a", 1], [2, new Map([["b", true]])]]) }', 'application/json', '{"m":{"2":{"b":true},"a":1}}'],
    ['{ u: new Uint8Array([1, 2, 255]) }', 'application/json', '{"u":[1,2,255]}'],
    ['{ b: new Uint8Array([9, 8]).buffer }', 'application/json', '{"b":[9,8]}'],
    ['{ c: { __SHELL_TO_IPC_KEY__() { return "__CHANNEL__:5"; } } }', 'application/json', '{"c":"__CHANNEL__:5"}'],
    ['{ c: new __SHELL__.core.Channel() }', 'application/json', /^\{"c":"__CHANNEL__:\d+"\}$/],
    ['{ s: new __SHELL__.dpi.LogicalSize(3, 4) }', 'application/json', '{"s":{"Logical":{"width":3,"height":4}}}'],
    ['new Uint8Array([1, 2]).buffer', 'application/octet-stream', 'ArrayBuffer 1,2'],
    ['new Uint8Array([3, 4])', 'application/octet-stream', 'Uint8Array 3,4'],
    ['new Float32Array([1.5])', 'application/octet-stream', 'Float32Array 1.5'],
    ['new DataView(new ArrayBuffer(2))', 'application/octet-stream', 'DataView '],
    ['[1, 2, 3]', 'application/octet-stream', 'Array 1,2,3'],
  ];
  for (const [payload, contentType, body] of cases) {
    const page = makePage();
    // invoke(cmd, undefined) takes the default payload {}.
    page.run(`__SHELL__.core.invoke('cmd', ${payload})`);
    const [request] = page.requests;
    assert.equal(request.headers.get('Content-Type'), contentType, payload);
    const seen =
      typeof request.body === 'string'
        ? request.body
        : page.run('(b) => b.constructor.name + " " + (b instanceof DataView ? "" : Array.from(b instanceof ArrayBuffer ? new Uint8Array(b) : b).join(","))')(request.body);
    if (body instanceof RegExp) assert.match(seen, body, payload);
    else assert.equal(seen, body, payload);
    if (contentType === 'application/octet-stream') {
      assert.equal(request.body, page.run('(x) => x')(request.body), 'sent unchanged');
    }
  }
});

test('the reply is read by the part of Content-Type before the first ","', async () => {
  const cases = [
    // [Shell-Response, Content-Type, body, expected outcome]
    ['ok', 'application/json', '{"a":[1]}', { resolved: { a: [1] } }],
    ['ok', 'application/json, text/plain', '"x"', { resolved: 'x' }],
    ['error', 'application/json', '"Command x not allowed by ACL"', { rejected: 'Command x not allowed by ACL' }],
    ['ok', 'text/plain', 'plain words', { resolved: 'plain words' }],
    ['ok', 'text/plain,application/json', '{"a":1}', { resolved: '{"a":1}' }],
    [undefined, 'text/plain', 'missing Shell-Invoke-Key header', { rejected: 'missing Shell-Invoke-Key header' }],
    ['ok', 'application/octet-stream', [1, 2, 3], { resolved: 'ArrayBuffer 1,2,3' }],
    ['ok', 'application/json; charset=utf-8', '[7]', { resolved: 'ArrayBuffer 91,55,93' }],
    ['ok', undefined, [4], { resolved: 'ArrayBuffer 4' }],
  ];
  for (const [response, contentType, body, expected] of cases) {
    const page = makePage();
    const result = startInvoke(page, '__SHELL__.core.invoke("cmd")');
    const headers = {};
    if (response !== undefined) headers['Shell-Response'] = response;
    if (contentType !== undefined) headers['Content-Type'] = contentType;
    page.requests[0].respond(headers, body);
    await settle();
    const outcome = page.run(`(o) => {
      const v = 'resolved' in o ? o.resolved : o.rejected;
      const shown = v instanceof ArrayBuffer ? 'ArrayBuffer ' + Array.from(new Uint8Array(v)).join(',') : v;
      return 'resolved' in o ? { resolved: shown } : { rejected: shown };
    }`)(result());
    assert.deepEqual(plain(outcome), expected, `${response} ${contentType}`);
  }
});

test('a failed fetch switches the document to script messages and resends the request', async () => {
  const page = makePage({ randomValues: [1, 2, 3, 4] });
  const first = startInvoke(page, `__SHELL__.core.invoke('tts_speak', { text: 'salam', data: new Map([['k', 1]]) }, { headers: { A: 'b' } })`);
  page.requests[0].fail(page.run('new TypeError("Load failed")'));
  await settle();
  const warning = page.warnings()[0];
  assert.equal(warning.args[0], FALLBACK_WARNING);
  assert.equal(warning.args[1].message, 'Load failed');
  assert.equal(page.messages.length, 1);
  assert.deepEqual(JSON.parse(page.messages[0]), {
    cmd: 'tts_speak',
    callback: 1,
    error: 2,
    options: { headers: { A: 'b' }, customProtocolIpcBlocked: true },
    payload: { text: 'salam', data: { k: 1 } },
    __SHELL_INVOKE_KEY__: DEFAULT_VALUES.invoke_key,
  });
  assert.deepEqual(Object.keys(JSON.parse(page.messages[0])), [
    'cmd', 'callback', 'error', 'options', 'payload', '__SHELL_INVOKE_KEY__',
  ]);

  // Every later request of the document goes straight to the script message.
  startInvoke(page, `__SHELL__.core.invoke('tts_stop')`);
  page.run(`__SHELL__.core.invoke('raw', new Uint8Array([5, 6]).buffer)`);
  assert.equal(page.requests.length, 1, 'no further fetch');
  assert.deepEqual(JSON.parse(page.messages[1]).options, { customProtocolIpcBlocked: true });
  assert.deepEqual(JSON.parse(page.messages[2]).payload, [5, 6]);

  // The native side answers a script message by runCallback.
  page.run('window.__SHELL_INTERNALS__.runCallback(1, true)');
  await settle();
  assert.deepEqual(plain(first()), { resolved: true });

  // A new document starts on the scheme again.
  const next = makePage();
  next.run(`__SHELL__.core.invoke('tts_stop')`);
  assert.equal(next.requests.length, 1);
  assert.equal(next.messages.length, 0);
});

test('an unreadable reply also falls back and resends', async () => {
  const page = makePage();
  startInvoke(page, `__SHELL__.core.invoke('cmd')`);
  page.requests[0].respond({ 'Shell-Response': 'ok', 'Content-Type': 'application/json' }, '{not json');
  await settle();
  assert.equal(page.warnings()[0].args[0], FALLBACK_WARNING);
  assert.equal(JSON.parse(page.messages[0]).cmd, 'cmd');
});

test('a callback that throws is not taken for a failed transport', async () => {
  const page = makePage({ randomValues: [5, 6] });
  page.run(`
    const ok = __SHELL_INTERNALS__.transformCallback(() => { throw new Error('page handler'); }, true);
    __SHELL_INTERNALS__.postMessage({ cmd: 'cmd', callback: ok, error: 6, payload: {} });
  `);
  reply(page.requests[0], { json: 1 });
  await settle();
  assert.equal(page.messages.length, 0, 'the command is not sent a second time');
  assert.equal(page.errors()[0].args[0].message, 'page handler', 'the failure is shown');
  page.run(`__SHELL__.core.invoke('next')`);
  assert.equal(page.requests.length, 2, 'the scheme stays in use');
});

test('a payload that cannot be serialised rejects at once and leaves no callbacks', async () => {
  const page = makePage();
  const result = startInvoke(page, `__SHELL__.core.invoke('cmd', (() => { const o = {}; o.self = o; return o; })())`);
  await settle();
  assert.equal(page.run('(o) => o.rejected instanceof TypeError')(result()), true);
  assert.equal(page.run('window.__SHELL_INTERNALS__.callbacks.size'), 0);
  assert.equal(page.requests.length, 0);
});

test('the channel-data fetch goes over the scheme with its id header and no body', async () => {
  const page = makePage({ randomValues: [100, 101, 200, 201] });
  const big = startInvoke(page, `__SHELL__.core.invoke('cmd')`);
  // The delivery the native side evaluates for a reply that it queued.
  page.run(`window.__SHELL_INTERNALS__.invoke('plugin:__SHELL_CHANNEL__|fetch', null, { headers: { 'Shell-Channel-Id': '9' } })
    .then((response) => window.__SHELL_INTERNALS__.runCallback(100, response)).catch(console.error)`);
  const fetchRequest = page.requests[1];
  assert.equal(fetchRequest.url, 'ipc://localhost/plugin%3A__SHELL_CHANNEL__%7Cfetch');
  assert.equal(fetchRequest.headers.get('Shell-Channel-Id'), '9');
  assert.equal(fetchRequest.body, '');
  reply(fetchRequest, { json: { large: 'x'.repeat(10000) } });
  await settle();
  assert.equal(page.run('(o) => o.resolved.large.length')(big()), 10000);
});
