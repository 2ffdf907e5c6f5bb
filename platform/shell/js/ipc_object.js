/*
 * The webview layer's script, first of every page: `window.ipc`, the one object
 * through which page scripts reach the WebKit script-message handler "ipc".
 * Defined non-writable and non-configurable, and frozen, so that no page script
 * can swap the object or its postMessage for its own.
 */
(function () {
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: function (message) {
        window.webkit.messageHandlers.ipc.postMessage(message);
      },
    }),
  });
})();
