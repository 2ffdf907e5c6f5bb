// Page events: listen and its registration, delivery to several listeners,
// unlisten, once, emit and emitTo. The native side's two scripts (registration
// on listen, delivery on emit) are written here as the native side renders them.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { makePage, settle, reply, plain } = require('./page_fixture');

function registrationScript(event, eventId, target, handlerId) {
  return `(function () {
    const key = '__internal_unstable_listeners_object_id__';
    if (!window[key]) Object.defineProperty(window, key, { value: Object.create(null) });
    const registry = window[key];
    if (!registry['${event}']) Object.defineProperty(registry, '${event}', { value: Object.create(null) });
    Object.defineProperty(registry['${event}'], '${eventId}', {
      value: { target: ${JSON.stringify(target)}, handlerId: ${handlerId} }, configurable: true });
  })()`;
}

function deliveryScript(event, payload, ids) {
  return `(function () { const fn = window['__internal_unstable_listeners_function_id__']; fn && fn({event: '${event}', payload: ${JSON.stringify(payload)}}, [${ids.join(',')}]) })()`;
}

// Plays the native side of plugin:event|listen for the page's oldest unanswered one.
async function acceptListen(page, eventId) {
  const request = page.requests.find((r) => r.url.endsWith('%7Clisten') && !r.answered);
  request.answered = true;
  const args = JSON.parse(request.body);
  page.run(registrationScript(args.event, eventId, args.target, args.handler));
  reply(request, { json: eventId });
  await settle();
  return args;
}

test('listen registers, a delivery naming two ids reaches both handlers with their own id', async () => {
  const page = makePage();
  page.run(`window.got = [];
    for (const name of ['a', 'b']) {
      __SHELL__.event.listen('lumvo://update-progress', async (e) => {
        const seenFirst = e.id;
        await null;                       // a handler that reads the event later
        got.push({ name, seenFirst, later: e.id, event: e.event, payload: e.payload });
      }).then((unlisten) => { window['unlisten_' + name] = unlisten; });
    }`);
  const first = await acceptListen(page, 7);
  const second = await acceptListen(page, 8);
  assert.deepEqual(first.target, { kind: 'Any' });
  assert.equal(first.event, 'lumvo://update-progress');
  assert.notEqual(first.handler, second.handler);

  const payload = { received: 10, total: 100, percent: 10 };
  page.run(deliveryScript('lumvo://update-progress', payload, [7, 8]));
  await settle();
  assert.deepEqual(plain(page.run('got')), [
    { name: 'a', seenFirst: 7, later: 7, event: 'lumvo://update-progress', payload },
    { name: 'b', seenFirst: 8, later: 8, event: 'lumvo://update-progress', payload },
  ]);

  // Unlisten: the page handler goes at once, then the native record by command.
  page.run('unlisten_a()');
  const unlisten = page.requests[page.requests.length - 1];
  assert.equal(unlisten.url, 'ipc://localhost/plugin%3Aevent%7Cunlisten');
  assert.deepEqual(JSON.parse(unlisten.body), { event: 'lumvo://update-progress', eventId: 7 });
  reply(unlisten, { json: null });
  await settle();
  page.run('got.length = 0');
  page.run(deliveryScript('lumvo://update-progress', payload, [7, 8]));
  await settle();
  assert.deepEqual(plain(page.run('got.map((g) => g.name)')), ['b']);
});

test('delivery does nothing for names and ids without a record', async () => {
  const page = makePage();
  page.run(`window.got = []; __SHELL__.event.listen('x', (e) => got.push(e.id));`);
  await acceptListen(page, 1);
  page.run(deliveryScript('y', 1, [1]));
  page.run(deliveryScript('x', 1, [2, 1, 3]));
  await settle();
  assert.deepEqual(plain(page.run('got')), [1]);
  assert.equal(page.warnings().length, 0);
});

test('a handler that throws does not keep the event from the next one', async () => {
  const page = makePage();
  page.run(`window.got = [];
    __SHELL__.event.listen('x', () => { throw new Error('first handler'); });
    __SHELL__.event.listen('x', (e) => got.push(e.id));`);
  await acceptListen(page, 1);
  await acceptListen(page, 2);
  page.run(deliveryScript('x', null, [1, 2]));
  assert.deepEqual(plain(page.run('got')), [2]);
  assert.equal(page.errors()[0].args[0].message, 'first handler');
});

test('once unlistens before its handler runs and runs only once', async () => {
  const page = makePage();
  page.run(`window.got = []; __SHELL__.event.once('x', (e) => got.push(e.payload));`);
  await acceptListen(page, 5);
  page.run(deliveryScript('x', 'one', [5]));
  const unlisten = page.requests[page.requests.length - 1];
  assert.deepEqual(JSON.parse(unlisten.body), { event: 'x', eventId: 5 });
  // A second emit that the native side sent before it saw the unlisten.
  page.run(deliveryScript('x', 'two', [5]));
  assert.deepEqual(plain(page.run('got')), ['one']);
});

test('listen and emitTo targets; emit arguments', () => {
  const cases = [
    ['__SHELL__.event.listen("x", () => {}, { target: "main" })', 'listen', { kind: 'AnyLabel', label: 'main' }],
    ['__SHELL__.event.listen("x", () => {}, { target: { kind: "Window", label: "w" } })', 'listen', { kind: 'Window', label: 'w' }],
    ['__SHELL__.event.listen("x", () => {})', 'listen', { kind: 'Any' }],
    ['__SHELL__.window.getCurrentWindow().listen("x", () => {})', 'listen', { kind: 'Window', label: 'main' }],
    ['__SHELL__.webview.getCurrentWebview().listen("x", () => {})', 'listen', { kind: 'Webview', label: 'main' }],
    ['__SHELL__.webviewWindow.getCurrentWebviewWindow().listen("x", () => {})', 'listen', { kind: 'WebviewWindow', label: 'main' }],
    ['__SHELL__.event.emitTo("main", "x", 1)', 'emit_to', { kind: 'AnyLabel', label: 'main' }],
    ['__SHELL__.event.emitTo({ kind: "App" }, "x", 1)', 'emit_to', { kind: 'App' }],
  ];
  for (const [call, command, target] of cases) {
    const page = makePage();
    page.run(call);
    const [request] = page.requests;
    assert.equal(request.url, 'ipc://localhost/plugin%3Aevent%7C' + command, call);
    assert.deepEqual(JSON.parse(request.body).target, target, call);
  }
  const page = makePage();
  page.run('__SHELL__.event.emit("lumvo://x", { a: 1 })');
  assert.deepEqual(JSON.parse(page.requests[0].body), { event: 'lumvo://x', payload: { a: 1 } });
});

test('a refused listen leaves no handler behind', async () => {
  const page = makePage();
  page.run(`__SHELL__.event.listen('bad name', () => {}).catch((e) => { window.refused = e; })`);
  reply(page.requests[0], { ok: false, json: 'invalid args' });
  await settle();
  assert.equal(page.run('refused'), 'invalid args');
  assert.equal(page.run('__SHELL_INTERNALS__.callbacks.size'), 0);
});

test('the window event names', () => {
  const page = makePage();
  assert.deepEqual(plain(page.run('Object.values(__SHELL__.event.ShellEvent)')), [
    'shell://resize', 'shell://move', 'shell://close-requested', 'shell://destroyed', 'shell://focus',
    'shell://blur', 'shell://scale-change', 'shell://theme-changed', 'shell://drag-enter', 'shell://drag-over',
    'shell://drag-drop', 'shell://drag-leave', 'shell://window-created', 'shell://webview-created',
  ]);
});
