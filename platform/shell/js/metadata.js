/*
 * Metadata script: the labels of the window and the webview that show this
 * page, as `__SHELL_INTERNALS__.metadata`. The native side renders one copy per
 * webview, putting each label in place of its placeholder.
 */
(function () {
  Object.defineProperty(window.__SHELL_INTERNALS__, 'metadata', {
    value: {
      currentWindow: { label: __TEMPLATE_window_label__ },
      currentWebview: { label: __TEMPLATE_webview_label__ },
    },
  });
})();
