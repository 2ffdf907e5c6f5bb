/*
 * The webview layer's script, first of every page: `window.ipc`, the one object
 * through which page scripts reach the WebKit script-message handler "ipc".
 * Defined non-writable and non-configurable, and frozen, so that no page script
 * can swap the object or its postMessage for its own.
 *
 * The handler is taken now, before any page script runs, so that a page that
 * later replaces `window.webkit` cannot intercept what the shell's own scripts post.
 */
(function () {
  const handler = window.webkit.messageHandlers.ipc;
  const post = handler.postMessage.bind(handler);
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: function (message) {
        post(message);
      },
    }),
  });
})();
