// A page for the shell's injected scripts: a vm context with just enough of a
// browser (fetch, Headers, crypto, timers, console, a DOM of elements for mouse
// events, the WebKit message handler) to run the scripts' page-side logic.
// Nothing here stands in for the native side's behaviour beyond recording what
// the scripts send and letting a test answer it.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const JS_DIR = path.join(__dirname, '..', '..', 'platform', 'shell', 'js');

function source(name) {
  return fs.readFileSync(path.join(JS_DIR, name), 'utf8');
}

// The form in which the native side writes a value into a script template.
function templateValue(value) {
  return "JSON.parse('" + JSON.stringify(value).replace(/[\\']/g, '\\$&') + "')";
}

function render(text, values) {
  return text.replace(/__TEMPLATE_([a-z_]+)__/g, function (whole, name) {
    if (!(name in values)) throw new Error('no value for ' + whole);
    return templateValue(values[name]);
  });
}

const WRAPPER_PIECES = ['pattern.js', 'ipc_router.js', 'core.js', 'event_init.js'];
const PLUGIN_SCRIPTS = ['plugin_path.js', 'plugin_event.js', 'plugin_window.js'];

// The injected scripts in injection order, as [name, text] pairs.
function pageScripts(values, { wrapperPieces = WRAPPER_PIECES } = {}) {
  const wrapper =
    '(function () {\n' + wrapperPieces.map((name) => source(name)).join('\n') + '\n})()';
  return [
    ['ipc_object.js', source('ipc_object.js')],
    ['marker.js', source('marker.js')],
    ['ipc_protocol.js', render(source('ipc_protocol.js'), values)],
    ['metadata.js', render(source('metadata.js'), values)],
    ['wrapper', wrapper],
    ...PLUGIN_SCRIPTS.map((name) => [name, '(function () { ' + source(name) + ' })();']),
    ['global_api.js', source('global_api.js')],
  ];
}

// Browser pieces, defined inside the context so that their objects belong to
// the page's realm (instanceof and prototypes behave as in a page).
const BROWSER = String.raw`
  globalThis.window = globalThis;

  const console = { warn: (...args) => host.log('warn', args), error: (...args) => host.log('error', args),
                    log: (...args) => host.log('log', args) };
  globalThis.console = console;

  let randomValues = host.randomValues.slice();
  let nextRandom = 1000;
  globalThis.crypto = {
    getRandomValues(array) {
      for (let i = 0; i < array.length; i++) array[i] = randomValues.length ? randomValues.shift() : nextRandom++;
      return array;
    },
  };

  globalThis.Headers = host.Headers;
  globalThis.setInterval = (fn, ms) => host.addTimer(fn, ms);
  globalThis.clearInterval = (id) => host.removeTimer(id);

  class FakeResponse {
    constructor(headers, body) { this.headers = headers; this.body = body; }
    json() { return this.body instanceof Error ? Promise.reject(this.body) : Promise.resolve().then(() => JSON.parse(this.body)); }
    text() { return this.body instanceof Error ? Promise.reject(this.body) : Promise.resolve(String(this.body)); }
    arrayBuffer() {
      if (this.body instanceof Error) return Promise.reject(this.body);
      const bytes = typeof this.body === 'string' ? Array.from(this.body, (c) => c.charCodeAt(0)) : this.body;
      return Promise.resolve(new Uint8Array(bytes).buffer);
    }
  }

  globalThis.fetch = function (url, init) {
    return new Promise((resolve, reject) => {
      host.requests.push({
        url, method: init.method, headers: new host.Headers(init.headers), body: init.body,
        referrerPolicy: init.referrerPolicy,
        respond(headers, body) { resolve(new FakeResponse(new host.Headers(headers), body)); },
        fail(error) { reject(error); },
      });
    });
  };

  globalThis.webkit = { messageHandlers: { ipc: { postMessage(text) { host.messages.push(text); } } } };

  class HTMLElement {
    constructor(tagName, attributes = {}, parent = null) {
      this.tagName = tagName.toUpperCase();
      this.attributes = new Map(Object.entries(attributes));
      this.parent = parent;
    }
    hasAttribute(name) { return this.attributes.has(name); }
    getAttribute(name) { return this.attributes.has(name) ? this.attributes.get(name) : null; }
  }
  globalThis.HTMLElement = HTMLElement;

  const documentListeners = [];
  globalThis.document = {
    addEventListener(type, listener) { documentListeners.push({ type, listener }); },
  };

  // Presses the mouse on an element; answers whether the press was consumed.
  globalThis.__press = function (target, init) {
    const path = [];
    for (let node = target; node; node = node.parent) path.push(node);
    path.push(document, window);
    const event = Object.assign({ button: 0, detail: 1 }, init, {
      target,
      defaultPrevented: false,
      propagationStopped: false,
      composedPath() { return path; },
      preventDefault() { this.defaultPrevented = true; },
      stopImmediatePropagation() { this.propagationStopped = true; },
    });
    for (const { type, listener } of documentListeners) if (type === 'mousedown') listener(event);
    return event;
  };
`;

const DEFAULT_VALUES = {
  invoke_key: 'k3Y.-:+=^!/*?&<>()[]{',
  os_name: 'linux',
  fetch_channel_data_command: 'plugin:__SHELL_CHANNEL__|fetch',
  window_label: 'main',
  webview_label: 'main',
};

// Makes a page. `load` false leaves the scripts to the test (see `scripts`).
function makePage({ values = {}, randomValues = [], load = true, wrapperPieces } = {}) {
  const page = {
    values: Object.assign({}, DEFAULT_VALUES, values),
    requests: [],
    messages: [],
    logs: [],
    timers: new Map(),
    nextTimer: 1,
    clock: 0,
  };
  const host = {
    Headers,
    randomValues,
    requests: page.requests,
    messages: page.messages,
    log: (level, args) => page.logs.push({ level, args }),
    addTimer(fn, ms) {
      const id = page.nextTimer++;
      page.timers.set(id, { fn, ms, due: page.clock + ms });
      return id;
    },
    removeTimer(id) {
      page.timers.delete(id);
    },
  };
  const context = vm.createContext({ host });
  vm.runInContext(BROWSER, context);

  page.scripts = pageScripts(page.values, { wrapperPieces });
  page.run = (code) => vm.runInContext(code, context);
  page.runScript = ([name, text]) => vm.runInContext(text, context, { filename: name });
  page.warnings = () => page.logs.filter((entry) => entry.level === 'warn');
  page.errors = () => page.logs.filter((entry) => entry.level === 'error');
  // Moves the clock on, running every interval that falls due.
  page.tick = (ms) => {
    const end = page.clock + ms;
    for (;;) {
      const due = [...page.timers.entries()].filter(([, t]) => t.due <= end).sort((a, b) => a[1].due - b[1].due);
      if (due.length === 0) break;
      const [, timer] = due[0];
      page.clock = timer.due;
      timer.due += timer.ms;
      timer.fn();
    }
    page.clock = end;
  };
  if (load) page.scripts.forEach(page.runScript);
  return page;
}

// Lets every pending promise reaction of the page run.
function settle() {
  return new Promise((resolve) => setImmediate(resolve));
}

// The reply the native side gives to a dispatched request over the ipc scheme.
function reply(request, { ok = true, json, text, bytes, contentType }) {
  const headers = { 'Shell-Response': ok ? 'ok' : 'error' };
  let body;
  if (json !== undefined) {
    headers['Content-Type'] = contentType || 'application/json';
    body = JSON.stringify(json);
  } else if (text !== undefined) {
    headers['Content-Type'] = contentType || 'text/plain';
    body = text;
  } else {
    headers['Content-Type'] = contentType || 'application/octet-stream';
    body = bytes;
  }
  request.respond(headers, body);
}

// A page value as plain host data, for deepStrictEqual across realms.
function plain(value) {
  return JSON.parse(JSON.stringify(value));
}

module.exports = { makePage, settle, reply, plain, templateValue, DEFAULT_VALUES };
