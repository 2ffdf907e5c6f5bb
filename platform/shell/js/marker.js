/*
 * Marker script: tells page scripts they run inside the shell (`isShell`) and
 * creates `__SHELL_INTERNALS__`, the object that the following scripts fill.
 * A document that already has `__SHELL_INTERNALS__` keeps it.
 */
(function () {
  Object.defineProperty(window, 'isShell', { value: true });
  if (!('__SHELL_INTERNALS__' in window)) {
    Object.defineProperty(window, '__SHELL_INTERNALS__', { value: { plugins: {} } });
  }
})();
