/*
 * Core script (initialization wrapper): the callback registry of the document
 * and `invoke`, the page's one way to call a native command.
 *
 * Every request carries two one-shot callback ids, one for success and one for
 * error; the native side answers by calling `runCallback` with one of them.
 * Ids are random unsigned 32-bit numbers; a clash with a live id is not
 * checked, as the odds per request are about one in four billion.
 */
(function () {
  const internals = window.__SHELL_INTERNALS__;
  const callbacks = new Map();
  // Requests made before `ipc` exists, in call order, and the timer that waits for it.
  const waitingRequests = [];
  let waitTimer = null;

  function define(name, value) {
    Object.defineProperty(internals, name, { value: value });
  }

  // Random ids are drawn in batches: one call to the random source per 64 ids.
  const randomIds = new Uint32Array(64);
  let nextRandomId = randomIds.length;

  function newCallbackId() {
    if (nextRandomId === randomIds.length) {
      window.crypto.getRandomValues(randomIds);
      nextRandomId = 0;
    }
    return randomIds[nextRandomId++];
  }

  // Taken now: a page that swaps the global later cannot change where requests go.
  const encodeComponent = encodeURIComponent;

  function convertFileSrc(filePath, protocol = 'asset') {
    return protocol + '://localhost/' + encodeComponent(filePath);
  }

  function transformCallback(callback, once = false) {
    const id = newCallbackId();
    callbacks.set(id, function (data) {
      if (once) callbacks.delete(id);
      return callback && callback(data);
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn(
        `[SHELL] Couldn't find callback id ${id}. This might happen when the app is reloaded while the native side is running an asynchronous operation.`,
      );
    }
  }

  function sendWhenReady(message) {
    // A request never overtakes one that is still waiting.
    if (waitingRequests.length === 0 && typeof internals.ipc === 'function') {
      internals.ipc(message);
      return;
    }
    waitingRequests.push(message);
    if (waitTimer !== null) return;
    waitTimer = window.setInterval(function () {
      if (typeof internals.ipc !== 'function') return;
      window.clearInterval(waitTimer);
      waitTimer = null;
      for (const waiting of waitingRequests.splice(0)) internals.ipc(waiting);
    }, 50);
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise(function (resolve, reject) {
      const callback = transformCallback(function (data) {
        resolve(data);
        unregisterCallback(error);
      }, true);
      const error = transformCallback(function (data) {
        reject(data);
        unregisterCallback(callback);
      }, true);
      try {
        sendWhenReady({ cmd: cmd, callback: callback, error: error, payload: payload, options: options });
      } catch (failure) {
        // A payload that cannot be sent (a cycle, a BigInt) gets no reply: settle now.
        unregisterCallback(callback);
        unregisterCallback(error);
        reject(failure);
      }
    });
  }

  define('convertFileSrc', convertFileSrc);
  define('transformCallback', transformCallback);
  define('unregisterCallback', unregisterCallback);
  define('runCallback', runCallback);
  define('callbacks', callbacks);
  define('invoke', invoke);
})();
