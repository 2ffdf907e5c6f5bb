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
 * JSON.parse('…') expression in place of each placeholder. The invoke key lives
 * only inside this closure: no page script can read it from a global. The
 * functions the key passes through (fetch, JSON.stringify) are taken before any
 * page script runs and the headers travel as a plain object, so a page that
 * wraps fetch, Headers or JSON later does not see the key either: the shell reads
 * a request's body only when it carries the key, and a body holding a Blob
 * would bring the whole process down.
 */
(function () {
  const invokeKey = __TEMPLATE_invoke_key__;
  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;

  const TO_IPC_KEY = '__SHELL_TO_IPC_KEY__';
  const pristineFetch = window.fetch.bind(window);
  const stringify = JSON.stringify;
  const internals = window.__SHELL_INTERNALS__;

  let customProtocolIpcFailed = false;

  // JSON.stringify replacer shared by both wire forms.
  function toIpcValue(key, value) {
    if (value instanceof Map) return Object.fromEntries(value.entries());
    if (value instanceof Uint8Array) return Array.from(value);
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    if (value !== null && typeof value === 'object' && typeof value[TO_IPC_KEY] === 'function') {
      return value[TO_IPC_KEY]();
    }
    return value;
  }

  function isRawBody(payload) {
    return payload instanceof ArrayBuffer || ArrayBuffer.isView(payload) || Array.isArray(payload);
  }

  function requestBody(cmd, payload) {
    // The channel-data fetch is named by its Shell-Channel-Id header alone.
    if (cmd === fetchChannelDataCommand) return { contentType: 'application/json', body: '' };
    if (isRawBody(payload)) return { contentType: 'application/octet-stream', body: payload };
    return { contentType: 'application/json', body: stringify(payload, toIpcValue) };
  }

  function requestAddress(cmd) {
    // Engines that cannot fetch a custom scheme by its own name reach it over
    // http; WebKitGTK on Linux fetches ipc://localhost directly.
    if (osName === 'windows' || osName === 'android') {
      return 'http://ipc.localhost/' + encodeURIComponent(cmd);
    }
    return internals.convertFileSrc(cmd, 'ipc');
  }

  function readReply(response, message) {
    const target = response.headers.get('Shell-Response') === 'ok' ? message.callback : message.error;
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0];
    let reading;
    if (contentType === 'application/json') {
      reading = response.json();
    } else if (contentType === 'text/plain') {
      reading = response.text();
    } else {
      reading = response.arrayBuffer();
    }
    return reading.then(function (body) {
      return { target: target, body: body };
    });
  }

  function sendOverScheme(message) {
    const request = requestBody(message.cmd, message.payload);
    const headers = Object.create(null);
    const own = (message.options && message.options.headers) || {};
    const shellHeaders = ['content-type', 'shell-callback', 'shell-error', 'shell-invoke-key'];
    for (const name of Object.keys(own)) {
      if (!shellHeaders.includes(name.toLowerCase())) headers[name] = own[name];
    }
    headers['Content-Type'] = request.contentType;
    headers['Shell-Callback'] = String(message.callback);
    headers['Shell-Error'] = String(message.error);
    headers['Shell-Invoke-Key'] = invokeKey;

    pristineFetch(requestAddress(message.cmd), { method: 'POST', body: request.body, headers: headers })
      .then(function (response) {
        return readReply(response, message);
      })
      // Two-argument then: a callback that throws must not count as a failed
      // transport, or the command would be sent (and run) a second time.
      .then(
        function (reply) {
          internals.runCallback(reply.target, reply.body);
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
        __SHELL_INVOKE_KEY__: invokeKey,
      },
      toIpcValue,
    );
    window.ipc.postMessage(text);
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
