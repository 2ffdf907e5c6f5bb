/*
 * IPC router script (initialization wrapper): `__SHELL_INTERNALS__.ipc`, the
 * function that `invoke` hands every request to. Under the "brownfield" pattern
 * it passes the request on to `__SHELL_INTERNALS__.postMessage` unchanged.
 * Until `ipc` exists, `invoke` keeps its requests in a queue.
 */
(function () {
  const internals = window.__SHELL_INTERNALS__;
  if (internals.__SHELL_PATTERN__.pattern !== 'brownfield') return;

  Object.defineProperty(internals, 'ipc', {
    value: Object.freeze(function ipc(message) {
      internals.postMessage(message);
    }),
  });
})();
