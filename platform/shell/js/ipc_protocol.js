/*
 * IPC protocol script: `__SHELL_INTERNALS__.postMessage`, which sends one
 * request to the native side and hands the reply to `runCallback`.
 *
 * A request goes as a POST to the ipc scheme. When that fails (the fetch
 * itself, or reading its reply) the document switches to the WebKit script
 * message for the rest of its life and sends the failed request again that way;
 * the next document tries the scheme afresh.
 *
 * The native side renders this script once per process, putting a
 * JSON.parse('…') expression in place of each placeholder.
 *
 * The invoke key lives only inside this closure, and no page script may ever
 * see it: the shell reads a request's body only when the request carries the
 * key, and WebKitGTK brings the whole process down when a body that holds a
 * Blob is read. So the key touches nothing a page can hook: fetch and
 * JSON.stringify are taken before any page script runs; the fetch options and
 * headers are objects without a prototype (no inherited getter sees them); the
 * key joins the script-message text only after serialisation (no replacer or
 * instanceof hook sees it); and the raw-body test uses brand checks that no
 * page can fake, so a Blob is never sent with the key.
 */
(function () {
  const invokeKey = __TEMPLATE_invoke_key__;
  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;

  const TO_IPC_KEY = '__SHELL_TO_IPC_KEY__';
  const pristineFetch = window.fetch.bind(window);
  const stringify = JSON.stringify;
  const isView = ArrayBuffer.isView;
  const isArray = Array.isArray;
  const byteLengthOf = Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get;
  const mapSizeOf = Object.getOwnPropertyDescriptor(Map.prototype, 'size').get;
  const mapEntries = Map.prototype.entries;
  const typedArrayTagOf = Object.getOwnPropertyDescriptor(
    Object.getPrototypeOf(Uint8Array.prototype),
    Symbol.toStringTag,
  ).get;
  const getPrototypeOf = Object.getPrototypeOf;
  const objectKeys = Object.keys;
  const createObject = Object.create;
  const encodeComponent = encodeURIComponent;
  const OBJECT_PROTOTYPE = Object.prototype;
  const ARRAY_PROTOTYPE = Array.prototype;
  const internals = window.__SHELL_INTERNALS__;

  let customProtocolIpcFailed = false;

  // JSON.stringify replacer shared by both wire forms. Values are told apart by
  // their internal slots, which a page cannot fake the way it can instanceof.
  // Plain objects and arrays, nearly every value, skip the slot checks, which
  // throw (slowly) for whatever they do not match.
  function toIpcValue(key, value) {
    if (value === null || typeof value !== 'object') return value;
    const prototype = getPrototypeOf(value);
    if (prototype !== OBJECT_PROTOTYPE && prototype !== ARRAY_PROTOTYPE) {
      if (isMap(value)) return Object.fromEntries(mapEntries.call(value));
      if (typedArrayTagOf.call(value) === 'Uint8Array') return Array.from(value);
      if (isArrayBuffer(value)) return Array.from(new Uint8Array(value));
    }
    if (typeof value[TO_IPC_KEY] === 'function') {
      return value[TO_IPC_KEY]();
    }
    return value;
  }

  // Internal-slot checks: a page cannot make a Blob pass them.
  function isMap(value) {
    try {
      mapSizeOf.call(value);
      return true;
    } catch (notAMap) {
      return false;
    }
  }

  function isArrayBuffer(value) {
    try {
      byteLengthOf.call(value);
      return true;
    } catch (notABuffer) {
      return false;
    }
  }

  function isRawBody(payload) {
    if (isView(payload) || isArray(payload)) return true;
    if (payload === null || typeof payload !== 'object') return false;
    return getPrototypeOf(payload) !== OBJECT_PROTOTYPE && isArrayBuffer(payload);
  }

  function requestBody(cmd, payload) {
    // The channel-data fetch is named by its Shell-Channel-Id header alone.
    if (cmd === fetchChannelDataCommand) return { contentType: 'application/json', body: '' };
    if (isRawBody(payload)) return { contentType: 'application/octet-stream', body: payload };
    return { contentType: 'application/json', body: serialise(payload) };
  }

  // A flat object of plain values serialises the same with or without the
  // replacer, and the engine's fast path takes it only without one.
  function serialise(payload) {
    if (payload !== null && typeof payload === 'object' && getPrototypeOf(payload) === OBJECT_PROTOTYPE) {
      const keys = objectKeys(payload);
      let flat = true;
      for (let i = 0; i < keys.length && flat; i++) {
        const value = payload[keys[i]];
        flat = value === null || (typeof value !== 'object' && typeof value !== 'function');
      }
      if (flat) return stringify(payload);
    }
    return stringify(payload, toIpcValue);
  }

  // A page calls the same few commands again and again: each address is made
  // once. An object without a prototype, not a Map: a page may replace Map's
  // methods, and the address is where the key goes.
  const addresses = createObject(null);
  let addressCount = 0;

  function requestAddress(cmd) {
    let address = addresses[cmd];
    if (address === undefined) {
      // Engines that cannot fetch a custom scheme by its own name reach it over
      // http; WebKitGTK on Linux fetches ipc://localhost directly.
      if (osName === 'windows' || osName === 'android') {
        address = 'http://ipc.localhost/' + encodeComponent(cmd);
      } else {
        address = internals.convertFileSrc(cmd, 'ipc');
      }
      if (addressCount < 256) {
        addresses[cmd] = address;
        addressCount += 1;
      }
    }
    return address;
  }

  const SHELL_HEADERS = ['content-type', 'shell-callback', 'shell-error', 'shell-invoke-key'];

  // Reads the body by the reply's Content-Type (the part before the first ",").
  function readBody(response) {
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0];
    if (contentType === 'application/json') return response.json();
    if (contentType === 'text/plain') return response.text();
    return response.arrayBuffer();
  }

  function sendOverScheme(message) {
    const request = requestBody(message.cmd, message.payload);
    // Objects without a prototype: nothing a page can replace runs to make them.
    // (Made without one from the start: a literal with __proto__ null is made
    // with one and then changed, which costs the engine a slow path per call.)
    const headers = createObject(null);
    const own = message.options && message.options.headers;
    if (own) {
      for (const name of objectKeys(own)) {
        if (!SHELL_HEADERS.includes(name.toLowerCase())) headers[name] = own[name];
      }
    }
    headers['Content-Type'] = request.contentType;
    headers['Shell-Callback'] = String(message.callback);
    headers['Shell-Error'] = String(message.error);
    headers['Shell-Invoke-Key'] = invokeKey;

    const init = createObject(null);
    init.method = 'POST';
    init.body = request.body;
    init.headers = headers;
    // The channel needs no Referer, and the page's address need not travel with every call.
    init.referrerPolicy = 'no-referrer';
    let target = message.error;
    pristineFetch(requestAddress(message.cmd), init)
      .then(function (response) {
        if (response.headers.get('Shell-Response') === 'ok') target = message.callback;
        return readBody(response);
      })
      // Two-argument then: a callback that throws must not count as a failed
      // transport, or the command would be sent (and run) a second time.
      .then(
        function (body) {
          internals.runCallback(target, body);
        },
        function (failure) {
          console.warn('IPC custom protocol failed, Shell will now use the postMessage interface instead', failure);
          customProtocolIpcFailed = true;
          sendAsScriptMessage(message);
        },
      )
      .catch(console.error);
  }

  function sendAsScriptMessage(message) {
    const options = Object.assign({}, message.options, { customProtocolIpcBlocked: customProtocolIpcFailed });
    const text = stringify(
      {
        cmd: message.cmd,
        callback: message.callback,
        error: message.error,
        options: options,
        payload: message.payload,
      },
      toIpcValue,
    );
    // The object text ends in "}"; the key goes in after serialisation.
    window.ipc.postMessage(text.slice(0, -1) + ',"__SHELL_INVOKE_KEY__":' + stringify(invokeKey) + '}');
  }

  Object.defineProperty(internals, 'postMessage', {
    value: function postMessage(message) {
      if (customProtocolIpcFailed) {
        sendAsScriptMessage(message);
      } else {
        sendOverScheme(message);
      }
    },
  });
})();
