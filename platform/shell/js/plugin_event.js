/*
 * Event plugin's page script: `__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener`,
 * which drops the page-side handler of one listener. The listener record in the
 * registry stays; the native side stops naming its id once `plugin:event|unlisten`
 * has removed its own record.
 */
Object.defineProperty(window, '__SHELL_EVENT_PLUGIN_INTERNALS__', {
  value: {
    unregisterListener: function (event, eventId) {
      const registry = window['__internal_unstable_listeners_object_id__'];
      const listeners = registry && registry[event];
      if (!listeners) return;
      const record = listeners[eventId];
      if (record) window.__SHELL_INTERNALS__.unregisterCallback(record.handlerId);
    },
  },
});
