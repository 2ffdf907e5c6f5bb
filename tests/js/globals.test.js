// The globals that the injected scripts define: which script brings which,
// in what order, and that page scripts can neither overwrite nor redefine them.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { makePage, plain } = require('./page_fixture');

const WINDOW_KEYS = 'Object.getOwnPropertyNames(window)';
const INTERNAL_KEYS = 'Object.getOwnPropertyNames(window.__SHELL_INTERNALS__)';
// Members that the initialization wrapper adds to __SHELL_INTERNALS__, in order.
const WRAPPER_MEMBERS = [
  '__SHELL_PATTERN__',
  'ipc',
  'convertFileSrc',
  'transformCallback',
  'unregisterCallback',
  'runCallback',
  'callbacks',
  'invoke',
];

test('each script adds its globals in injection order', () => {
  const page = makePage({ load: false });
  const expected = {
    'ipc_object.js': { window: ['ipc'], internals: [] },
    'marker.js': { window: ['isShell', '__SHELL_INTERNALS__'], internals: ['plugins'] },
    'ipc_protocol.js': { window: [], internals: ['postMessage'] },
    'metadata.js': { window: [], internals: ['metadata'] },
    wrapper: {
      window: ['__internal_unstable_listeners_function_id__'],
      internals: WRAPPER_MEMBERS,
    },
    'plugin_path.js': { window: [], internals: [] },
    'plugin_event.js': { window: ['__SHELL_EVENT_PLUGIN_INTERNALS__'], internals: [] },
    'plugin_window.js': { window: [], internals: [] },
    'global_api.js': { window: ['__SHELL_IIFE__', '__SHELL__'], internals: [] },
  };
  let windowBefore = new Set(page.run(WINDOW_KEYS));
  let internalsBefore = [];
  for (const script of page.scripts) {
    page.runScript(script);
    const windowAdded = page.run(WINDOW_KEYS).filter((key) => !windowBefore.has(key));
    const internalsNow = page.run(`window.__SHELL_INTERNALS__ ? ${INTERNAL_KEYS} : []`);
    const want = expected[script[0]];
    assert.deepEqual(new Set(windowAdded), new Set(want.window), script[0]);
    assert.deepEqual(plain(internalsNow), [...internalsBefore, ...want.internals], script[0]);
    windowBefore = new Set(page.run(WINDOW_KEYS));
    internalsBefore = plain(internalsNow);
  }
  assert.deepEqual(plain(page.run('Object.getOwnPropertyNames(window.__SHELL_INTERNALS__.plugins)')), ['path']);
});

test('the channel globals are fixed values; __SHELL__ is a plain assignment', () => {
  const page = makePage();
  const fixed = [
    'window, "ipc"',
    'window, "isShell"',
    'window, "__SHELL_INTERNALS__"',
    'window, "__internal_unstable_listeners_function_id__"',
    'window, "__SHELL_EVENT_PLUGIN_INTERNALS__"',
    'window.__SHELL_INTERNALS__.plugins, "path"',
    ...['postMessage', 'metadata', ...WRAPPER_MEMBERS].map((name) => `window.__SHELL_INTERNALS__, "${name}"`),
  ];
  for (const where of fixed) {
    const descriptor = page.run(`Object.getOwnPropertyDescriptor(${where})`);
    assert.equal(descriptor.writable, false, where);
    assert.equal(descriptor.configurable, false, where);
    // A page script in strict mode fails to overwrite or redefine it.
    assert.equal(page.run(`'use strict'; try { (${where.replace(', ', ')[')}] = 1; 'written' } catch (e) { e.name }`), 'TypeError', where);
    assert.equal(
      page.run(`try { Object.defineProperty(${where}, { value: 1 }); 'redefined' } catch (e) { e.name }`),
      'TypeError',
      where,
    );
  }
  assert.equal(page.run('Object.isFrozen(window.ipc)'), true);
  assert.equal(page.run('Object.isFrozen(window.__SHELL_INTERNALS__.ipc)'), true);
  assert.equal(page.run('Object.isFrozen(window.__SHELL_INTERNALS__.__SHELL_PATTERN__)'), true);
  assert.equal(page.run('window.isShell'), true);
  assert.deepEqual(plain(page.run('window.__SHELL_INTERNALS__.__SHELL_PATTERN__')), { pattern: 'brownfield' });
  assert.deepEqual(plain(page.run('window.__SHELL_INTERNALS__.plugins.path')), { sep: '/', delimiter: ':' });

  const api = page.run('Object.getOwnPropertyDescriptor(window, "__SHELL__")');
  assert.equal(api.writable, true);
  assert.equal(page.run('window.__SHELL__ === __SHELL_IIFE__'), true);
  assert.deepEqual(plain(page.run('Object.keys(window.__SHELL__)')), [
    'app', 'core', 'dpi', 'event', 'image', 'menu', 'mocks', 'path', 'tray', 'webview', 'webviewWindow', 'window',
  ]);
});

test('ipc.postMessage hands its text to the script-message handler', () => {
  const page = makePage();
  page.run('window.ipc.postMessage("{\\"cmd\\":\\"x\\"}")');
  assert.deepEqual(page.messages, ['{"cmd":"x"}']);
});

test('the marker keeps a __SHELL_INTERNALS__ that the document already has', () => {
  const page = makePage({ load: false });
  page.run('window.__SHELL_INTERNALS__ = { plugins: { own: 1 } };');
  page.runScript(page.scripts[1]);
  assert.deepEqual(plain(page.run('window.__SHELL_INTERNALS__.plugins')), { own: 1 });
  assert.equal(page.run('window.isShell'), true);
});

test('the scripts leave no bindings for page scripts to find', () => {
  const page = makePage();
  // Top-level const/let of a classic script would be shared with every later script of the page.
  for (const name of ['invokeKey', 'internals', 'customProtocolIpcFailed', 'callbacks', 'deliver', 'DRAG_ATTRIBUTE']) {
    assert.equal(page.run(`typeof ${name}`), 'undefined', name);
  }
  const key = page.values.invoke_key;
  const reachable = page.run(`JSON.stringify(Object.getOwnPropertyNames(window).map((k) => { try { return String(window[k]); } catch (e) { return ''; } }))`);
  assert.equal(reachable.includes(key), false);
});

test('metadata carries the rendered labels, quotes and backslashes included', () => {
  const page = makePage({ values: { window_label: "lumvo-krosk-'1'", webview_label: 'a\\b' } });
  assert.deepEqual(plain(page.run('window.__SHELL_INTERNALS__.metadata')), {
    currentWindow: { label: "lumvo-krosk-'1'" },
    currentWebview: { label: 'a\\b' },
  });
  assert.equal(page.run('__SHELL__.window.getCurrentWindow().label'), "lumvo-krosk-'1'");
  assert.equal(page.run('__SHELL__.webview.getCurrentWebview().label'), 'a\\b');
});
