/*
 * Path plugin's page script: the platform's path separators, so that page code
 * can split and join paths without a round trip to the native side.
 */
Object.defineProperty(window.__SHELL_INTERNALS__.plugins, 'path', {
  value: { sep: '/', delimiter: ':' },
});
