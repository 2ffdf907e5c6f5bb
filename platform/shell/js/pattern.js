/*
 * Pattern script (first piece of the initialization wrapper): records how page
 * requests reach the native side. The shell runs the "brownfield" pattern only:
 * requests go straight to the IPC protocol script, with no isolation frame.
 */
(function () {
  function deepFreeze(object) {
    for (const value of Object.values(object)) {
      if (value !== null && typeof value === 'object') deepFreeze(value);
    }
    return Object.freeze(object);
  }

  Object.defineProperty(window.__SHELL_INTERNALS__, '__SHELL_PATTERN__', {
    value: deepFreeze({ pattern: 'brownfield' }),
  });
})();
