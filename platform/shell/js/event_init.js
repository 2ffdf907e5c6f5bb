/*
 * Event initialization script (initialization wrapper): the delivery function
 * that the native side calls with one event and the ids of this page's
 * listeners for it. The listener registry it reads is created by the native
 * side's registration script on the first listen of the document.
 */
(function () {
  const LISTENERS_KEY = '__internal_unstable_listeners_object_id__';

  function deliver(eventData, ids) {
    const registry = window[LISTENERS_KEY];
    const listeners = registry && registry[eventData.event];
    if (!listeners) return;
    for (const id of ids) {
      const record = listeners[id];
      if (!record) continue;
      // Each handler gets its own copy, so one that keeps the object (or reads it
      // after an await) still sees its own listener id; a handler that throws
      // does not keep the event from the next one.
      try {
        window.__SHELL_INTERNALS__.runCallback(record.handlerId, Object.assign({}, eventData, { id: id }));
      } catch (failure) {
        console.error(failure);
      }
    }
  }

  Object.defineProperty(window, '__internal_unstable_listeners_function_id__', { value: deliver });
})();
