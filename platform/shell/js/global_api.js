/*
 * The page API: `window.__SHELL__`, with one module per area of the shell
 * (app, core, dpi, event, image, menu, mocks, path, tray, webview,
 * webviewWindow, window). Pages and the bridge script call native commands
 * through it instead of speaking the channel themselves.
 *
 * Every module but `core`, `dpi`, `event` and `mocks` is a thin wrapper over
 * one core plugin: each function invokes "plugin:" + plugin + "|" + command,
 * with the argument object that the comment block at the top of its section
 * gives. The top-level `__SHELL_IIFE__` holds the same object as `__SHELL__`.
 *
 * Written as plain source with no build step; it runs after the channel's
 * scripts, so `__SHELL_INTERNALS__` and `__SHELL_EVENT_PLUGIN_INTERNALS__`
 * exist by then.
 */
var __SHELL_IIFE__ = (function () {
  'use strict';

  /* ------------------------------------------------------------------------
   * mocks (state only; the module's functions are at the end)
   *
   * Tests of a page can answer its calls themselves: `core.invoke` asks the
   * mocked handler first, and the current window and webview, and
   * `convertFileSrc`, can be replaced. This state is read by the sections
   * below.
   * ---------------------------------------------------------------------- */
  const mockState = { ipc: null, windows: null, osName: null };

  /* ------------------------------------------------------------------------
   * core
   *
   * invoke(cmd, args = {}, options)       -> the reply of the command
   * transformCallback(callback, once)     -> a callback id
   * convertFileSrc(filePath, protocol)    -> protocol + "://localhost/" + encoded path
   * isShell()                             -> true inside the shell
   * SERIALIZE_TO_IPC_FN                   -> "__SHELL_TO_IPC_KEY__": an object with a
   *                                          method of this name is sent as its result
   *
   * Channel: a persistent callback that a command can send many messages to.
   * It goes over the wire as the text "__CHANNEL__:" + its id. The native side
   * calls the callback with {index, message} for each message, index counting
   * from 0, and with {index, end: true} once after the last one; the channel
   * hands messages to `onmessage` in index order, however they arrive, and
   * forgets its callback after the end.
   *
   * addPluginListener(plugin, event, cb) invokes plugin:<plugin>|register_listener
   *   {event, handler: Channel}; PluginListener.unregister() invokes
   *   plugin:<plugin>|remove_listener {event, channelId}.
   * checkPermissions(plugin) / requestPermissions(plugin) invoke
   *   plugin:<plugin>|check_permissions / request_permissions with {}.
   * Resource: a native object known by its resource id `rid`; close() invokes
   *   plugin:resources|close {rid}.
   * ---------------------------------------------------------------------- */
  const SERIALIZE_TO_IPC_FN = '__SHELL_TO_IPC_KEY__';

  function internals() {
    return window.__SHELL_INTERNALS__;
  }

  function invoke(cmd, args = {}, options) {
    if (mockState.ipc !== null) {
      const handler = mockState.ipc;
      return Promise.resolve().then(function () {
        return handler(cmd, args, options);
      });
    }
    return internals().invoke(cmd, args, options);
  }

  function transformCallback(callback, once = false) {
    return internals().transformCallback(callback, once);
  }

  function convertFileSrc(filePath, protocol = 'asset') {
    if (mockState.osName !== null) {
      const path = encodeURIComponent(filePath);
      return mockState.osName === 'windows' || mockState.osName === 'android'
        ? 'http://' + protocol + '.localhost/' + path
        : protocol + '://localhost/' + path;
    }
    return internals().convertFileSrc(filePath, protocol);
  }

  function isShell() {
    return !!window.isShell;
  }

  class Channel {
    #onmessage = function () {};
    #nextIndex = 0;
    #early = new Map();
    #endIndex = null;

    constructor(onmessage) {
      if (onmessage) this.#onmessage = onmessage;
      this.id = transformCallback((raw) => this.#receive(raw));
    }

    #receive(raw) {
      if (raw.end) {
        this.#endIndex = raw.index;
      } else if (raw.index === this.#nextIndex) {
        this.#deliver(raw.message);
        while (this.#early.has(this.#nextIndex)) {
          const message = this.#early.get(this.#nextIndex);
          this.#early.delete(this.#nextIndex);
          this.#deliver(message);
        }
      } else {
        this.#early.set(raw.index, raw.message);
      }
      if (this.#endIndex !== null && this.#nextIndex === this.#endIndex) {
        internals().unregisterCallback(this.id);
      }
    }

    #deliver(message) {
      this.#nextIndex += 1;
      this.#onmessage(message);
    }

    set onmessage(handler) {
      this.#onmessage = handler;
    }

    get onmessage() {
      return this.#onmessage;
    }

    [SERIALIZE_TO_IPC_FN]() {
      return '__CHANNEL__:' + this.id;
    }
  }

  class PluginListener {
    constructor(plugin, event, channelId) {
      this.plugin = plugin;
      this.event = event;
      this.channelId = channelId;
    }

    unregister() {
      return invoke('plugin:' + this.plugin + '|remove_listener', {
        event: this.event,
        channelId: this.channelId,
      });
    }
  }

  function addPluginListener(plugin, event, cb) {
    const handler = new Channel(cb);
    return invoke('plugin:' + plugin + '|register_listener', { event: event, handler: handler }).then(
      function () {
        return new PluginListener(plugin, event, handler.id);
      },
      function (error) {
        // Nothing will ever call a channel that was refused.
        internals().unregisterCallback(handler.id);
        throw error;
      },
    );
  }

  function checkPermissions(plugin) {
    return invoke('plugin:' + plugin + '|check_permissions');
  }

  function requestPermissions(plugin) {
    return invoke('plugin:' + plugin + '|request_permissions');
  }

  class Resource {
    #rid;

    constructor(rid) {
      this.#rid = rid;
    }

    get rid() {
      return this.#rid;
    }

    close() {
      return invoke('plugin:resources|close', { rid: this.#rid });
    }
  }

  const core = {
    Channel: Channel,
    PluginListener: PluginListener,
    Resource: Resource,
    SERIALIZE_TO_IPC_FN: SERIALIZE_TO_IPC_FN,
    addPluginListener: addPluginListener,
    checkPermissions: checkPermissions,
    convertFileSrc: convertFileSrc,
    invoke: invoke,
    isShell: isShell,
    requestPermissions: requestPermissions,
    transformCallback: transformCallback,
  };

  /* ------------------------------------------------------------------------
   * event
   *
   * listen(event, handler, options)  -> Promise of an unlisten function
   *   invokes plugin:event|listen {event, target, handler: callback id}; the
   *   target is {kind: "AnyLabel", label} for a text `options.target`, the
   *   given value for any other, else {kind: "Any"}. The reply is the event id.
   *   The handler receives {event, payload, id}, `id` being that event id.
   *   Unlisten drops the page handler, then invokes plugin:event|unlisten
   *   {event, eventId}.
   * once(event, handler, options)    -> like listen; unlistens before the handler runs
   * emit(event, payload)             -> plugin:event|emit {event, payload}
   * emitTo(target, event, payload)   -> plugin:event|emit_to {target, event, payload}
   *                                     (a text target becomes an AnyLabel target)
   * ShellEvent                       -> the shell's window event names
   * ---------------------------------------------------------------------- */
  const ShellEvent = Object.freeze({
    WINDOW_RESIZED: 'shell://resize',
    WINDOW_MOVED: 'shell://move',
    WINDOW_CLOSE_REQUESTED: 'shell://close-requested',
    WINDOW_DESTROYED: 'shell://destroyed',
    WINDOW_FOCUS: 'shell://focus',
    WINDOW_BLUR: 'shell://blur',
    WINDOW_SCALE_FACTOR_CHANGED: 'shell://scale-change',
    WINDOW_THEME_CHANGED: 'shell://theme-changed',
    DRAG_ENTER: 'shell://drag-enter',
    DRAG_OVER: 'shell://drag-over',
    DRAG_DROP: 'shell://drag-drop',
    DRAG_LEAVE: 'shell://drag-leave',
    WINDOW_CREATED: 'shell://window-created',
    WEBVIEW_CREATED: 'shell://webview-created',
  });

  function eventTarget(target) {
    if (typeof target === 'string') return { kind: 'AnyLabel', label: target };
    if (target === undefined || target === null) return { kind: 'Any' };
    return target;
  }

  function unlistenEvent(event, eventId) {
    window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener(event, eventId);
    return invoke('plugin:event|unlisten', { event: event, eventId: eventId });
  }

  function listen(event, handler, options) {
    const handlerId = transformCallback(handler);
    const target = eventTarget(options && options.target);
    return invoke('plugin:event|listen', { event: event, target: target, handler: handlerId }).then(
      function (eventId) {
        return function unlisten() {
          return unlistenEvent(event, eventId);
        };
      },
      function (failure) {
        internals().unregisterCallback(handlerId);
        throw failure;
      },
    );
  }

  function once(event, handler, options) {
    return listen(
      event,
      function (eventData) {
        unlistenEvent(event, eventData.id);
        handler(eventData);
      },
      options,
    );
  }

  function emit(event, payload) {
    return invoke('plugin:event|emit', { event: event, payload: payload }).then(function () {});
  }

  function emitTo(target, event, payload) {
    return invoke('plugin:event|emit_to', {
      target: eventTarget(target),
      event: event,
      payload: payload,
    }).then(function () {});
  }

  const eventModule = { ShellEvent: ShellEvent, emit: emit, emitTo: emitTo, listen: listen, once: once };

  /* ------------------------------------------------------------------------
   * dpi (no commands)
   *
   * Sizes and positions in logical or physical pixels. Sent to a command they
   * become {"Logical": {width, height}} / {"Physical": {width, height}} for
   * sizes and {"Logical": {x, y}} / {"Physical": {x, y}} for positions.
   * Commands that return a size or position answer {width, height} / {x, y}
   * in physical pixels.
   * ---------------------------------------------------------------------- */
  // A pair of pixel numbers in one unit: `names` are "width"/"height" for a
  // size and "x"/"y" for a position; `unit` is "Logical" or "Physical".
  function pixelPair(unit, names) {
    const [first, second] = names;
    return class {
      constructor(a, b) {
        this.type = unit;
        this[first] = a;
        this[second] = b;
      }

      scaled(Target, factor) {
        return new Target(this[first] * factor, this[second] * factor);
      }

      [SERIALIZE_TO_IPC_FN]() {
        return { [unit]: { [first]: this[first], [second]: this[second] } };
      }
    };
  }

  class LogicalSize extends pixelPair('Logical', ['width', 'height']) {
    toPhysical(scaleFactor) {
      return this.scaled(PhysicalSize, scaleFactor);
    }
  }

  class PhysicalSize extends pixelPair('Physical', ['width', 'height']) {
    toLogical(scaleFactor) {
      return this.scaled(LogicalSize, 1 / scaleFactor);
    }
  }

  class LogicalPosition extends pixelPair('Logical', ['x', 'y']) {
    toPhysical(scaleFactor) {
      return this.scaled(PhysicalPosition, scaleFactor);
    }
  }

  class PhysicalPosition extends pixelPair('Physical', ['x', 'y']) {
    toLogical(scaleFactor) {
      return this.scaled(LogicalPosition, 1 / scaleFactor);
    }
  }

  function physicalSize(reply) {
    return new PhysicalSize(reply.width, reply.height);
  }

  function physicalPosition(reply) {
    return new PhysicalPosition(reply.x, reply.y);
  }

  const dpi = {
    LogicalPosition: LogicalPosition,
    LogicalSize: LogicalSize,
    PhysicalPosition: PhysicalPosition,
    PhysicalSize: PhysicalSize,
  };

  /* ------------------------------------------------------------------------
   * image (plugin "image")
   *
   * Image.new(rgba, width, height)  -> new {rgba: bytes, width, height} -> rid
   * Image.fromBytes(bytes)          -> from_bytes {bytes}               -> rid
   * Image.fromPath(path)            -> from_path {path}                 -> rid
   * image.rgba()                    -> rgba {rid}                       -> bytes
   * image.size()                    -> size {rid}                       -> {width, height}
   * Bytes go as arrays of numbers (a Uint8Array or an ArrayBuffer is turned
   * into one). Where another command takes an image (`icon`, `value` of
   * set_icon) it is sent as: a text = a file path, a number = the rid of an
   * Image, an array of numbers = encoded image bytes, null = none.
   * ---------------------------------------------------------------------- */
  class Image extends Resource {
    static new(rgba, width, height) {
      return invoke('plugin:image|new', { rgba: rgba, width: width, height: height }).then(
        function (rid) {
          return new Image(rid);
        },
      );
    }

    static fromBytes(bytes) {
      return invoke('plugin:image|from_bytes', { bytes: bytes }).then(function (rid) {
        return new Image(rid);
      });
    }

    static fromPath(path) {
      return invoke('plugin:image|from_path', { path: path }).then(function (rid) {
        return new Image(rid);
      });
    }

    rgba() {
      return invoke('plugin:image|rgba', { rid: this.rid }).then(function (bytes) {
        return new Uint8Array(bytes);
      });
    }

    size() {
      return invoke('plugin:image|size', { rid: this.rid });
    }
  }

  function transformImage(image) {
    if (image === undefined || image === null) return null;
    if (typeof image === 'string') return image;
    if (image instanceof Image) return image.rid;
    return image;
  }

  const imageModule = { Image: Image, transformImage: transformImage };

  /* ------------------------------------------------------------------------
   * menu (plugin "menu")
   *
   * A menu item is a native resource known by [rid, kind]; kind is one of
   * "Menu", "Submenu", "MenuItem", "Check", "Icon", "Predefined". Items go
   * over the wire as [rid, kind]; commands that return items answer
   * [rid, id, kind] for each.
   *
   * <Class>.new(options) -> new {kind, options, handler?: Channel} -> [rid, id]
   *   options: {id?, text?, enabled?, accelerator?, checked?, icon?, item?,
   *   items?: [item or options]}; `action` (page side only) becomes the
   *   Channel `handler`, whose messages are the ids of activated items: an
   *   item's own, or, for an item without one, the nearest enclosing
   *   submenu's or menu's. Options nested in `items` go the same way (their
   *   `action` becomes their own `handler`); their kind follows from what they
   *   hold: items -> Submenu, item -> Predefined, checked -> Check,
   *   icon -> Icon, else MenuItem. `item` is a predefined item's name
   *   ("Separator", "Copy", "Cut", "Paste", "SelectAll", "Undo", "Redo",
   *   "Minimize", "Maximize", "Fullscreen", "CloseWindow", "Quit", "Hide",
   *   "HideOthers", "ShowAll", "Services", "BringAllToFront") or
   *   {About: metadata or null}, metadata {name?, version?, comments?,
   *   copyright?, license?, website?, websiteLabel?, authors?: [text]}.
   *   `accelerator` is a text such as "CmdOrCtrl+Shift+Q".
   * Menu.default()                 -> create_default {}            -> [rid, id]
   * append / prepend(items)        -> {rid, kind, items: [[rid, kind]]}
   * insert(items, position)        -> {rid, kind, items, position}
   * remove(item)                   -> remove {rid, kind, item: [rid, kind]}
   * removeAt(position)             -> remove_at {rid, kind, position} -> item or null
   * items()                        -> items {rid, kind}            -> [item]
   * get(id)                        -> get {rid, kind, id}          -> item or null
   * popup(at, window)              -> popup {rid, kind, window: label or null,
   *                                          at: position or null}
   * setAsAppMenu()                 -> set_as_app_menu {rid}        -> previous menu or null
   *                                   (the menu bar of every open window here)
   * setAsWindowMenu(window)        -> set_as_window_menu {rid, window: label or null}
   *                                   -> the window's previous menu or null
   * setAsWindowsMenuForNSApp()     -> set_as_windows_menu_for_nsapp {rid} -> null
   * setAsHelpMenuForNSApp()        -> set_as_help_menu_for_nsapp {rid}    -> null
   *                                   (another desktop system's; nothing happens)
   * text() / setText(text)         -> text / set_text {rid, kind[, text]}
   * isEnabled() / setEnabled(b)    -> is_enabled / set_enabled {rid, kind[, enabled]}
   * setAccelerator(accelerator)    -> set_accelerator {rid, kind, accelerator}
   * isChecked() / setChecked(b)    -> is_checked / set_checked {rid, kind[, checked]}
   * setIcon(icon)                  -> set_icon {rid, kind, icon: image}
   * ---------------------------------------------------------------------- */
  function menuCommand(command, args) {
    return invoke('plugin:menu|' + command, args);
  }

  class MenuItemBase extends Resource {
    #id;
    #kind;

    constructor(rid, id, kind) {
      super(rid);
      this.#id = id;
      this.#kind = kind;
    }

    get id() {
      return this.#id;
    }

    get kind() {
      return this.#kind;
    }

    [SERIALIZE_TO_IPC_FN]() {
      return [this.rid, this.#kind];
    }

    static create(kind, options) {
      const args = menuOptions(options);
      const created = { kind: kind, options: args };
      if (args.handler) {
        created.handler = args.handler;
        delete args.handler;
      }
      const Item = this;
      return menuCommand('new', created).then(function (reply) {
        return new Item(reply[0], reply[1], kind);
      });
    }
  }

  // A copy of `options` for the wire: actions become Channels, icons image
  // values, and nested options are prepared the same way.
  function menuOptions(options) {
    const args = Object.assign({}, options);
    if (args.action) {
      args.handler = new Channel(args.action);
      delete args.action;
    }
    if (args.icon !== undefined) args.icon = transformImage(args.icon);
    if (Array.isArray(args.items)) {
      args.items = args.items.map(function (item) {
        return item instanceof MenuItemBase || Array.isArray(item) ? item : menuOptions(item);
      });
    }
    return args;
  }

  function menuItemFromReply(reply) {
    if (reply === null || reply === undefined) return null;
    const [rid, id, kind] = reply;
    const Item = MENU_KINDS[kind] || MenuItemBase;
    return new Item(rid, id, kind);
  }

  // Text, enabled state and accelerator, shared by every kind but Menu.
  const itemMembers = {
    text() {
      return menuCommand('text', { rid: this.rid, kind: this.kind });
    },
    setText(text) {
      return menuCommand('set_text', { rid: this.rid, kind: this.kind, text: text });
    },
    isEnabled() {
      return menuCommand('is_enabled', { rid: this.rid, kind: this.kind });
    },
    setEnabled(enabled) {
      return menuCommand('set_enabled', { rid: this.rid, kind: this.kind, enabled: enabled });
    },
    setAccelerator(accelerator) {
      return menuCommand('set_accelerator', { rid: this.rid, kind: this.kind, accelerator: accelerator });
    },
  };

  // Members of the two containers, Menu and Submenu.
  const containerMembers = {
    append(items) {
      return menuCommand('append', { rid: this.rid, kind: this.kind, items: [].concat(items) });
    },
    prepend(items) {
      return menuCommand('prepend', { rid: this.rid, kind: this.kind, items: [].concat(items) });
    },
    insert(items, position) {
      return menuCommand('insert', {
        rid: this.rid,
        kind: this.kind,
        items: [].concat(items),
        position: position,
      });
    },
    remove(item) {
      return menuCommand('remove', { rid: this.rid, kind: this.kind, item: item });
    },
    removeAt(position) {
      return menuCommand('remove_at', { rid: this.rid, kind: this.kind, position: position }).then(
        menuItemFromReply,
      );
    },
    items() {
      return menuCommand('items', { rid: this.rid, kind: this.kind }).then(function (items) {
        return items.map(menuItemFromReply);
      });
    },
    get(id) {
      return menuCommand('get', { rid: this.rid, kind: this.kind, id: id }).then(menuItemFromReply);
    },
    popup(at, window) {
      return menuCommand('popup', {
        rid: this.rid,
        kind: this.kind,
        window: window ? window.label : null,
        at: at || null,
      });
    },
  };

  class Menu extends MenuItemBase {
    static new(options) {
      return MenuItemBase.create.call(Menu, 'Menu', options);
    }

    static default() {
      return menuCommand('create_default', {}).then(function (reply) {
        return new Menu(reply[0], reply[1], 'Menu');
      });
    }

    setAsAppMenu() {
      return menuCommand('set_as_app_menu', { rid: this.rid }).then(function (reply) {
        return reply ? new Menu(reply[0], reply[1], 'Menu') : null;
      });
    }

    setAsWindowMenu(window) {
      return menuCommand('set_as_window_menu', {
        rid: this.rid,
        window: window ? window.label : null,
      }).then(function (reply) {
        return reply ? new Menu(reply[0], reply[1], 'Menu') : null;
      });
    }
  }
  Object.assign(Menu.prototype, containerMembers);

  class Submenu extends MenuItemBase {
    static new(options) {
      return MenuItemBase.create.call(Submenu, 'Submenu', options);
    }

    setAsWindowsMenuForNSApp() {
      return menuCommand('set_as_windows_menu_for_nsapp', { rid: this.rid });
    }

    setAsHelpMenuForNSApp() {
      return menuCommand('set_as_help_menu_for_nsapp', { rid: this.rid });
    }

    setIcon(icon) {
      return menuCommand('set_icon', { rid: this.rid, kind: this.kind, icon: transformImage(icon) });
    }
  }
  Object.assign(Submenu.prototype, containerMembers, itemMembers);

  class MenuItem extends MenuItemBase {
    static new(options) {
      return MenuItemBase.create.call(MenuItem, 'MenuItem', options);
    }
  }
  Object.assign(MenuItem.prototype, itemMembers);

  class CheckMenuItem extends MenuItemBase {
    static new(options) {
      return MenuItemBase.create.call(CheckMenuItem, 'Check', options);
    }

    isChecked() {
      return menuCommand('is_checked', { rid: this.rid, kind: this.kind });
    }

    setChecked(checked) {
      return menuCommand('set_checked', { rid: this.rid, kind: this.kind, checked: checked });
    }
  }
  Object.assign(CheckMenuItem.prototype, itemMembers);

  class IconMenuItem extends MenuItemBase {
    static new(options) {
      return MenuItemBase.create.call(IconMenuItem, 'Icon', options);
    }

    setIcon(icon) {
      return menuCommand('set_icon', { rid: this.rid, kind: this.kind, icon: transformImage(icon) });
    }
  }
  Object.assign(IconMenuItem.prototype, itemMembers);

  class PredefinedMenuItem extends MenuItemBase {
    static new(options) {
      return MenuItemBase.create.call(PredefinedMenuItem, 'Predefined', options);
    }

    text() {
      return itemMembers.text.call(this);
    }

    setText(text) {
      return itemMembers.setText.call(this, text);
    }
  }

  const MENU_KINDS = {
    Menu: Menu,
    Submenu: Submenu,
    MenuItem: MenuItem,
    Check: CheckMenuItem,
    Icon: IconMenuItem,
    Predefined: PredefinedMenuItem,
  };

  const menu = {
    CheckMenuItem: CheckMenuItem,
    IconMenuItem: IconMenuItem,
    Menu: Menu,
    MenuItem: MenuItem,
    PredefinedMenuItem: PredefinedMenuItem,
    Submenu: Submenu,
  };

  /* ------------------------------------------------------------------------
   * path (plugin "path")
   *
   * <name>Dir()                   -> resolve_directory {directory: BaseDirectory}
   * resolveResource(path)         -> resolve_directory {directory: Resource, path}
   *   (path: relative, without a ".." segment; else the call is refused)
   * resolve(...paths)             -> resolve {paths}
   * normalize(path)               -> normalize {path}
   * join(...paths)                -> join {paths}
   * dirname(path) / extname(path) -> dirname / extname {path}
   * basename(path, ext)           -> basename {path, ext}
   * isAbsolute(path)              -> is_absolute {path}
   * sep() / delimiter()           -> "/" and ":" (no command)
   * Every reply is a text (a boolean for is_absolute).
   * ---------------------------------------------------------------------- */
  const BaseDirectory = Object.freeze({
    Audio: 1,
    Cache: 2,
    Config: 3,
    Data: 4,
    LocalData: 5,
    Document: 6,
    Download: 7,
    Picture: 8,
    Public: 9,
    Video: 10,
    Resource: 11,
    Temp: 12,
    AppConfig: 13,
    AppData: 14,
    AppLocalData: 15,
    AppCache: 16,
    AppLog: 17,
    Desktop: 18,
    Executable: 19,
    Font: 20,
    Home: 21,
    Runtime: 22,
    Template: 23,
  });

  function pathCommand(command, args) {
    return invoke('plugin:path|' + command, args);
  }

  function directoryOf(directory) {
    return function () {
      return pathCommand('resolve_directory', { directory: directory });
    };
  }

  function pathSeparators() {
    return internals().plugins.path;
  }

  const path = {
    BaseDirectory: BaseDirectory,
    appCacheDir: directoryOf(BaseDirectory.AppCache),
    appConfigDir: directoryOf(BaseDirectory.AppConfig),
    appDataDir: directoryOf(BaseDirectory.AppData),
    appLocalDataDir: directoryOf(BaseDirectory.AppLocalData),
    appLogDir: directoryOf(BaseDirectory.AppLog),
    audioDir: directoryOf(BaseDirectory.Audio),
    cacheDir: directoryOf(BaseDirectory.Cache),
    configDir: directoryOf(BaseDirectory.Config),
    dataDir: directoryOf(BaseDirectory.Data),
    desktopDir: directoryOf(BaseDirectory.Desktop),
    documentDir: directoryOf(BaseDirectory.Document),
    downloadDir: directoryOf(BaseDirectory.Download),
    executableDir: directoryOf(BaseDirectory.Executable),
    fontDir: directoryOf(BaseDirectory.Font),
    homeDir: directoryOf(BaseDirectory.Home),
    localDataDir: directoryOf(BaseDirectory.LocalData),
    pictureDir: directoryOf(BaseDirectory.Picture),
    publicDir: directoryOf(BaseDirectory.Public),
    resourceDir: directoryOf(BaseDirectory.Resource),
    runtimeDir: directoryOf(BaseDirectory.Runtime),
    tempDir: directoryOf(BaseDirectory.Temp),
    templateDir: directoryOf(BaseDirectory.Template),
    videoDir: directoryOf(BaseDirectory.Video),
    resolveResource(resourcePath) {
      return pathCommand('resolve_directory', { directory: BaseDirectory.Resource, path: resourcePath });
    },
    sep() {
      return pathSeparators().sep;
    },
    delimiter() {
      return pathSeparators().delimiter;
    },
    resolve(...paths) {
      return pathCommand('resolve', { paths: paths });
    },
    normalize(target) {
      return pathCommand('normalize', { path: target });
    },
    join(...paths) {
      return pathCommand('join', { paths: paths });
    },
    dirname(target) {
      return pathCommand('dirname', { path: target });
    },
    extname(target) {
      return pathCommand('extname', { path: target });
    },
    basename(target, ext) {
      return pathCommand('basename', { path: target, ext: ext });
    },
    isAbsolute(target) {
      return pathCommand('is_absolute', { path: target });
    },
  };

  /* ------------------------------------------------------------------------
   * tray (plugin "tray")
   *
   * TrayIcon.new(options)          -> new {options, handler: Channel} -> [rid, id]
   *   options: {id?, icon?: image, menu?: Menu, tooltip?, title?,
   *   iconAsTemplate?, showMenuOnLeftClick?, tempDirPath?}; `action` (page
   *   side only) receives the tray's events through the Channel.
   * TrayIcon.getById(id)           -> get_by_id {id}      -> rid or null
   * TrayIcon.removeById(id)        -> remove_by_id {id}
   * setIcon(icon)                  -> set_icon {rid, icon: image}
   * setMenu(menu)                  -> set_menu {rid, menu: [rid, kind] or null}
   * setTooltip(text)               -> set_tooltip {rid, tooltip}
   * setTitle(text)                 -> set_title {rid, title}
   * setVisible(visible)            -> set_visible {rid, visible}
   * setTempDirPath(path)           -> set_temp_dir_path {rid, path}
   * setIconAsTemplate(b)           -> set_icon_as_template {rid, asTemplate}
   * setIconWithAsTemplate(icon, b) -> set_icon_with_as_template {rid, icon, asTemplate}
   * setShowMenuOnLeftClick(b)      -> set_show_menu_on_left_click {rid, onLeft}
   * ---------------------------------------------------------------------- */
  function trayCommand(command, args) {
    return invoke('plugin:tray|' + command, args);
  }

  class TrayIcon extends Resource {
    #id;

    constructor(rid, id) {
      super(rid);
      this.#id = id;
    }

    get id() {
      return this.#id;
    }

    static new(options) {
      const args = Object.assign({}, options);
      const handler = new Channel(args.action);
      delete args.action;
      if (args.icon !== undefined) args.icon = transformImage(args.icon);
      return trayCommand('new', { options: args, handler: handler }).then(function (reply) {
        return new TrayIcon(reply[0], reply[1]);
      });
    }

    static getById(id) {
      return trayCommand('get_by_id', { id: id }).then(function (rid) {
        return rid === null || rid === undefined ? null : new TrayIcon(rid, id);
      });
    }

    static removeById(id) {
      return trayCommand('remove_by_id', { id: id });
    }

    setIcon(icon) {
      return trayCommand('set_icon', { rid: this.rid, icon: transformImage(icon) });
    }

    setMenu(trayMenu) {
      return trayCommand('set_menu', { rid: this.rid, menu: trayMenu || null });
    }

    setTooltip(tooltip) {
      return trayCommand('set_tooltip', { rid: this.rid, tooltip: tooltip });
    }

    setTitle(title) {
      return trayCommand('set_title', { rid: this.rid, title: title });
    }

    setVisible(visible) {
      return trayCommand('set_visible', { rid: this.rid, visible: visible });
    }

    setTempDirPath(tempDirPath) {
      return trayCommand('set_temp_dir_path', { rid: this.rid, path: tempDirPath });
    }

    setIconAsTemplate(asTemplate) {
      return trayCommand('set_icon_as_template', { rid: this.rid, asTemplate: asTemplate });
    }

    setIconWithAsTemplate(icon, asTemplate) {
      return trayCommand('set_icon_with_as_template', {
        rid: this.rid,
        icon: transformImage(icon),
        asTemplate: asTemplate,
      });
    }

    setShowMenuOnLeftClick(onLeft) {
      return trayCommand('set_show_menu_on_left_click', { rid: this.rid, onLeft: onLeft });
    }
  }

  const tray = { TrayIcon: TrayIcon };

  /* ------------------------------------------------------------------------
   * window (plugin "window")
   *
   * A Window is known by its label; getCurrentWindow() is the page's own.
   * Getters (no argument)  -> <command> {label}, e.g. isMaximized() -> is_maximized
   *   innerPosition / outerPosition answer {x, y}, innerSize / outerSize
   *   {width, height}, in physical pixels (see dpi).
   * Actions (no argument)  -> <command> {label}, e.g. center(), startDragging()
   * Setters (one argument) -> <command> {label, value}, e.g. setTitle(text)
   *   -> set_title {label, value: text}; sizes and positions as in dpi,
   *   images as in image, requestUserAttention(type) with 1 (critical),
   *   2 (informational) or null, startResizeDragging(direction) with a
   *   direction text ("East", "North", "NorthEast", ...).
   * Window.create(label, options)  -> create {options: {label, ...options}}
   * getAllWindows()                -> get_all_windows {}        -> [label]
   * currentMonitor()               -> current_monitor {label}   -> monitor or null
   * primaryMonitor()               -> primary_monitor {}        -> monitor or null
   * availableMonitors()            -> available_monitors {}     -> [monitor]
   * monitorFromPoint(x, y)         -> monitor_from_point {x, y} -> monitor or null
   *   (x, y in physical pixels; null for a point on no monitor)
   * cursorPosition()               -> cursor_position {}        -> {x, y}
   * A monitor is {name, size: {width, height}, position: {x, y},
   *   workArea: {position: {x, y}, size: {width, height}}, scaleFactor}, in
   *   physical pixels; name is the output's name, or null.
   * The label may be left out (or null) for the page's own window; a label
   * that no window carries fails with "window not found: <label>".
   * activityName() and sceneIdentifier() always fail: a desktop system has
   * neither activities nor scenes.
   * listen / once(event, handler)  -> event module, target {kind: "Window", label}
   * onResized, onMoved, onCloseRequested, onFocusChanged, onScaleChanged,
   * onThemeChanged, onDragDropEvent listen to the ShellEvent names; they
   * expect the payload {width, height} of "shell://resize" and {x, y} of
   * "shell://move" (physical pixels). A close request that no handler
   * prevents destroys the window.
   * ---------------------------------------------------------------------- */
  function windowCommand(command, args) {
    return invoke('plugin:window|' + command, args);
  }

  const WINDOW_GETTERS = [
    ['activityName', 'activity_name'],
    ['isAlwaysOnTop', 'is_always_on_top'],
    ['isClosable', 'is_closable'],
    ['isDecorated', 'is_decorated'],
    ['isEnabled', 'is_enabled'],
    ['isFocused', 'is_focused'],
    ['isFullscreen', 'is_fullscreen'],
    ['isMaximizable', 'is_maximizable'],
    ['isMaximized', 'is_maximized'],
    ['isMinimizable', 'is_minimizable'],
    ['isMinimized', 'is_minimized'],
    ['isResizable', 'is_resizable'],
    ['isVisible', 'is_visible'],
    ['scaleFactor', 'scale_factor'],
    ['sceneIdentifier', 'scene_identifier'],
    ['theme', 'theme'],
    ['title', 'title'],
  ];

  const WINDOW_ACTIONS = [
    ['center', 'center'],
    ['close', 'close'],
    ['destroy', 'destroy'],
    ['hide', 'hide'],
    ['internalToggleMaximize', 'internal_toggle_maximize'],
    ['maximize', 'maximize'],
    ['minimize', 'minimize'],
    ['setFocus', 'set_focus'],
    ['show', 'show'],
    ['startDragging', 'start_dragging'],
    ['toggleMaximize', 'toggle_maximize'],
    ['unmaximize', 'unmaximize'],
    ['unminimize', 'unminimize'],
  ];

  const WINDOW_SETTERS = [
    ['requestUserAttention', 'request_user_attention'],
    ['setAlwaysOnBottom', 'set_always_on_bottom'],
    ['setAlwaysOnTop', 'set_always_on_top'],
    ['setBackgroundColor', 'set_background_color'],
    ['setBadgeCount', 'set_badge_count'],
    ['setBadgeLabel', 'set_badge_label'],
    ['setClosable', 'set_closable'],
    ['setContentProtected', 'set_content_protected'],
    ['setCursorGrab', 'set_cursor_grab'],
    ['setCursorIcon', 'set_cursor_icon'],
    ['setCursorPosition', 'set_cursor_position'],
    ['setCursorVisible', 'set_cursor_visible'],
    ['setDecorations', 'set_decorations'],
    ['setEffects', 'set_effects'],
    ['setEnabled', 'set_enabled'],
    ['setFocusable', 'set_focusable'],
    ['setFullscreen', 'set_fullscreen'],
    ['setIgnoreCursorEvents', 'set_ignore_cursor_events'],
    ['setMaxSize', 'set_max_size'],
    ['setMaximizable', 'set_maximizable'],
    ['setMinSize', 'set_min_size'],
    ['setMinimizable', 'set_minimizable'],
    ['setPosition', 'set_position'],
    ['setProgressBar', 'set_progress_bar'],
    ['setResizable', 'set_resizable'],
    ['setShadow', 'set_shadow'],
    ['setSimpleFullscreen', 'set_simple_fullscreen'],
    ['setSize', 'set_size'],
    ['setSizeConstraints', 'set_size_constraints'],
    ['setSkipTaskbar', 'set_skip_taskbar'],
    ['setTheme', 'set_theme'],
    ['setTitle', 'set_title'],
    ['setTitleBarStyle', 'set_title_bar_style'],
    ['setVisibleOnAllWorkspaces', 'set_visible_on_all_workspaces'],
    ['startResizeDragging', 'start_resize_dragging'],
  ];

  // Listens to one event name on behalf of a window or webview.
  function listenAs(owner, event, handler) {
    return listen(event, handler, { target: owner.eventTarget() });
  }

  // Event members of Window and Webview; each class says its own eventTarget().
  const eventMembers = {
    listen(event, handler) {
      return listenAs(this, event, handler);
    },
    once(event, handler) {
      return once(event, handler, { target: this.eventTarget() });
    },
    emit(event, payload) {
      return emit(event, payload);
    },
    emitTo(target, event, payload) {
      return emitTo(target, event, payload);
    },
  };

  class Window {
    constructor(label) {
      this.label = label;
    }

    static create(label, options) {
      return windowCommand('create', { options: Object.assign({}, options, { label: label }) }).then(
        function () {
          return new Window(label);
        },
      );
    }

    static getByLabel(label) {
      return getAllWindows().then(function (windows) {
        return windows.find((candidate) => candidate.label === label) || null;
      });
    }

    eventTarget() {
      return { kind: 'Window', label: this.label };
    }

    innerPosition() {
      return windowCommand('inner_position', { label: this.label }).then(physicalPosition);
    }

    outerPosition() {
      return windowCommand('outer_position', { label: this.label }).then(physicalPosition);
    }

    innerSize() {
      return windowCommand('inner_size', { label: this.label }).then(physicalSize);
    }

    outerSize() {
      return windowCommand('outer_size', { label: this.label }).then(physicalSize);
    }

    currentMonitor() {
      return windowCommand('current_monitor', { label: this.label });
    }

    setIcon(icon) {
      return windowCommand('set_icon', { label: this.label, value: transformImage(icon) });
    }

    setOverlayIcon(icon) {
      return windowCommand('set_overlay_icon', { label: this.label, value: transformImage(icon) });
    }

    onResized(handler) {
      return this.listen(ShellEvent.WINDOW_RESIZED, function (event) {
        handler(Object.assign({}, event, { payload: physicalSize(event.payload) }));
      });
    }

    onMoved(handler) {
      return this.listen(ShellEvent.WINDOW_MOVED, function (event) {
        handler(Object.assign({}, event, { payload: physicalPosition(event.payload) }));
      });
    }

    onCloseRequested(handler) {
      const owner = this;
      return this.listen(ShellEvent.WINDOW_CLOSE_REQUESTED, async function (event) {
        let prevented = false;
        await handler(
          Object.assign({}, event, {
            preventDefault() {
              prevented = true;
            },
          }),
        );
        if (!prevented) await owner.destroy();
      });
    }

    onFocusChanged(handler) {
      return listenAll([
        this.listen(ShellEvent.WINDOW_FOCUS, (event) => handler(Object.assign({}, event, { payload: true }))),
        this.listen(ShellEvent.WINDOW_BLUR, (event) => handler(Object.assign({}, event, { payload: false }))),
      ]);
    }

    onScaleChanged(handler) {
      return this.listen(ShellEvent.WINDOW_SCALE_FACTOR_CHANGED, handler);
    }

    onThemeChanged(handler) {
      return this.listen(ShellEvent.WINDOW_THEME_CHANGED, handler);
    }

    onDragDropEvent(handler) {
      return listenDragDrop(this, handler);
    }
  }

  // Puts on `Class` one method per [method, command] pair: those of `plain`
  // send {label}, those of `setters` {label, value}.
  function defineLabelCommands(Class, plugin, plain, setters) {
    for (const [method, command] of plain) {
      Class.prototype[method] = function () {
        return invoke('plugin:' + plugin + '|' + command, { label: this.label });
      };
    }
    for (const [method, command] of setters) {
      Class.prototype[method] = function (value) {
        return invoke('plugin:' + plugin + '|' + command, { label: this.label, value: value });
      };
    }
  }

  Object.assign(Window.prototype, eventMembers);
  defineLabelCommands(Window, 'window', WINDOW_GETTERS.concat(WINDOW_ACTIONS), WINDOW_SETTERS);

  // One unlisten function for several listeners.
  function listenAll(listening) {
    return Promise.all(listening).then(function (unlistens) {
      return function () {
        return Promise.all(unlistens.map((unlisten) => unlisten()));
      };
    });
  }

  // The four drag events as one stream: the handler's payload gets `type`
  // "enter", "over", "drop" or "leave".
  function listenDragDrop(owner, handler) {
    const kinds = [
      [ShellEvent.DRAG_ENTER, 'enter'],
      [ShellEvent.DRAG_OVER, 'over'],
      [ShellEvent.DRAG_DROP, 'drop'],
      [ShellEvent.DRAG_LEAVE, 'leave'],
    ];
    return listenAll(
      kinds.map(([name, type]) =>
        listenAs(owner, name, function (event) {
          handler(Object.assign({}, event, { payload: Object.assign({ type: type }, event.payload) }));
        }),
      ),
    );
  }

  function getCurrentWindow() {
    const metadata = mockState.windows || internals().metadata;
    return new Window(metadata.currentWindow.label);
  }

  function getAllWindows() {
    return windowCommand('get_all_windows', {}).then(function (labels) {
      return labels.map((label) => new Window(label));
    });
  }

  function primaryMonitor() {
    return windowCommand('primary_monitor', {});
  }

  function availableMonitors() {
    return windowCommand('available_monitors', {});
  }

  function monitorFromPoint(x, y) {
    return windowCommand('monitor_from_point', { x: x, y: y });
  }

  function cursorPosition() {
    return windowCommand('cursor_position', {}).then(physicalPosition);
  }

  const windowModule = {
    Window: Window,
    availableMonitors: availableMonitors,
    cursorPosition: cursorPosition,
    getAllWindows: getAllWindows,
    getCurrentWindow: getCurrentWindow,
    monitorFromPoint: monitorFromPoint,
    primaryMonitor: primaryMonitor,
  };

  /* ------------------------------------------------------------------------
   * webview (plugin "webview")
   *
   * A Webview is known by its label and its window's label.
   * Webview.create(window, label, options) -> create_webview
   *                   {windowLabel, options: {label, url?, x, y, width, height, ...}}
   * getAllWebviews()        -> get_all_webviews {}  -> [{label, windowLabel}]
   * getCurrentWebview()     -> the page's own (no command)
   * position() / size()     -> webview_position / webview_size {label} -> {x, y} / {width, height}
   *                            (physical pixels; the position is inside the window)
   * A label that no webview carries fails with "webview not found: <label>".
   * close() / hide() / show() -> webview_close / webview_hide / webview_show {label}
   * setFocus()              -> set_webview_focus {label}
   * setSize(size) / setPosition(position) -> set_webview_size / set_webview_position {label, value}
   * setAutoResize(b)        -> set_webview_auto_resize {label, value}
   * setZoom(factor)         -> set_webview_zoom {label, value}
   * setBackgroundColor(c)   -> set_webview_background_color {label, color: [r, g, b, a] or null}
   * reparent(window)        -> reparent {label, window: label}
   * clearAllBrowsingData()  -> clear_all_browsing_data {label}
   * print()                 -> print {label}
   * toggleDevtools()        -> internal_toggle_devtools {label}: opens the inspector
   *                            when it is closed, closes it when open; only the
   *                            page's own webview
   * listen / once           -> event module, target {kind: "Webview", label}
   * ---------------------------------------------------------------------- */
  function webviewCommand(command, args) {
    return invoke('plugin:webview|' + command, args);
  }

  class Webview {
    constructor(window, label) {
      this.window = window;
      this.label = label;
    }

    static create(window, label, options) {
      return webviewCommand('create_webview', {
        windowLabel: window.label,
        options: Object.assign({}, options, { label: label }),
      }).then(function () {
        return new Webview(window, label);
      });
    }

    eventTarget() {
      return { kind: 'Webview', label: this.label };
    }

    position() {
      return webviewCommand('webview_position', { label: this.label }).then(physicalPosition);
    }

    size() {
      return webviewCommand('webview_size', { label: this.label }).then(physicalSize);
    }

    setBackgroundColor(color) {
      return webviewCommand('set_webview_background_color', { label: this.label, color: color || null });
    }

    reparent(window) {
      const label = typeof window === 'string' ? window : window.label;
      return webviewCommand('reparent', { label: this.label, window: label });
    }

    onDragDropEvent(handler) {
      return listenDragDrop(this, handler);
    }
  }

  Object.assign(Webview.prototype, eventMembers);
  defineLabelCommands(
    Webview,
    'webview',
    [
      ['clearAllBrowsingData', 'clear_all_browsing_data'],
      ['close', 'webview_close'],
      ['hide', 'webview_hide'],
      ['print', 'print'],
      ['setFocus', 'set_webview_focus'],
      ['show', 'webview_show'],
      ['toggleDevtools', 'internal_toggle_devtools'],
    ],
    [
      ['setAutoResize', 'set_webview_auto_resize'],
      ['setPosition', 'set_webview_position'],
      ['setSize', 'set_webview_size'],
      ['setZoom', 'set_webview_zoom'],
    ],
  );

  function getCurrentWebview() {
    const metadata = mockState.windows || internals().metadata;
    return new Webview(new Window(metadata.currentWindow.label), metadata.currentWebview.label);
  }

  function getAllWebviews() {
    return webviewCommand('get_all_webviews', {}).then(function (webviews) {
      return webviews.map((found) => new Webview(new Window(found.windowLabel), found.label));
    });
  }

  const webview = {
    Webview: Webview,
    getAllWebviews: getAllWebviews,
    getCurrentWebview: getCurrentWebview,
  };

  /* ------------------------------------------------------------------------
   * webviewWindow (plugin "webview")
   *
   * A WebviewWindow is a window with its one webview under the same label: it
   * has every Window member, and the Webview members that a window lacks.
   * WebviewWindow.create(label, options) -> create_webview_window
   *                                         {options: {label, url?, title?, ...}}
   * getAllWebviewWindows()  -> get_all_webviews {} -> those whose label is their window's
   * getCurrentWebviewWindow() -> the page's own (no command)
   * listen / once           -> event module, target {kind: "WebviewWindow", label}
   * ---------------------------------------------------------------------- */
  class WebviewWindow extends Window {
    constructor(label) {
      super(label);
      this.window = this;
    }

    static create(label, options) {
      return webviewCommand('create_webview_window', {
        options: Object.assign({}, options, { label: label }),
      }).then(function () {
        return new WebviewWindow(label);
      });
    }

    eventTarget() {
      return { kind: 'WebviewWindow', label: this.label };
    }
  }

  for (const name of Object.getOwnPropertyNames(Webview.prototype)) {
    if (!(name in WebviewWindow.prototype)) {
      Object.defineProperty(
        WebviewWindow.prototype,
        name,
        Object.getOwnPropertyDescriptor(Webview.prototype, name),
      );
    }
  }

  function getCurrentWebviewWindow() {
    const metadata = mockState.windows || internals().metadata;
    return new WebviewWindow(metadata.currentWebview.label);
  }

  function getAllWebviewWindows() {
    return webviewCommand('get_all_webviews', {}).then(function (webviews) {
      return webviews
        .filter((found) => found.label === found.windowLabel)
        .map((found) => new WebviewWindow(found.label));
    });
  }

  const webviewWindow = {
    WebviewWindow: WebviewWindow,
    getAllWebviewWindows: getAllWebviewWindows,
    getCurrentWebviewWindow: getCurrentWebviewWindow,
  };

  /* ------------------------------------------------------------------------
   * app (plugin "app")
   *
   * getVersion()               -> version {}                   -> text
   * getName()                  -> name {}                      -> text
   * getShellVersion()          -> shell_version {}             -> text
   * getIdentifier()            -> identifier {}                -> text
   * getBundleType()            -> bundle_type {}               -> text or null
   * show() / hide()            -> app_show / app_hide {}
   * defaultWindowIcon()        -> default_window_icon {}       -> Image or null
   * setTheme(theme)            -> set_app_theme {theme: "light", "dark" or null}
   * setDockVisibility(visible) -> set_dock_visibility {visible}
   * supportsMultipleWindows()  -> supports_multiple_windows {} -> boolean
   * fetchDataStoreIdentifiers()-> fetch_data_store_identifiers {} -> [[16 numbers]]
   * removeDataStore(uuid)      -> remove_data_store {uuid: [16 numbers]}
   * registerListener(event, handler) -> core.addPluginListener("app", ...):
   *   register_listener {event, handler: Channel}, and remove_listener
   *   {event, channelId} from the returned PluginListener.
   * ---------------------------------------------------------------------- */
  function appCommand(command, args) {
    return invoke('plugin:app|' + command, args);
  }

  const app = {
    getVersion() {
      return appCommand('version', {});
    },
    getName() {
      return appCommand('name', {});
    },
    getShellVersion() {
      return appCommand('shell_version', {});
    },
    getIdentifier() {
      return appCommand('identifier', {});
    },
    getBundleType() {
      return appCommand('bundle_type', {});
    },
    show() {
      return appCommand('app_show', {});
    },
    hide() {
      return appCommand('app_hide', {});
    },
    defaultWindowIcon() {
      return appCommand('default_window_icon', {}).then(function (rid) {
        return rid === null || rid === undefined ? null : new Image(rid);
      });
    },
    setTheme(theme) {
      return appCommand('set_app_theme', { theme: theme === undefined ? null : theme });
    },
    setDockVisibility(visible) {
      return appCommand('set_dock_visibility', { visible: visible });
    },
    supportsMultipleWindows() {
      return appCommand('supports_multiple_windows', {});
    },
    fetchDataStoreIdentifiers() {
      return appCommand('fetch_data_store_identifiers', {});
    },
    removeDataStore(uuid) {
      return appCommand('remove_data_store', { uuid: uuid });
    },
    registerListener(event, handler) {
      return addPluginListener('app', event, handler);
    },
  };

  /* ------------------------------------------------------------------------
   * mocks (no commands)
   *
   * mockIPC(handler)                 -> core.invoke calls handler(cmd, args, options)
   *                                     and resolves with its result instead
   * mockWindows(label)               -> getCurrentWindow / getCurrentWebview /
   *                                     getCurrentWebviewWindow answer that label
   * mockConvertFileSrc(osName)       -> convertFileSrc builds the address of that OS
   * clearMocks()                     -> all three undone
   * ---------------------------------------------------------------------- */
  const mocks = {
    mockIPC(handler) {
      mockState.ipc = handler;
    },
    mockWindows(label) {
      mockState.windows = { currentWindow: { label: label }, currentWebview: { label: label } };
    },
    mockConvertFileSrc(osName) {
      mockState.osName = osName;
    },
    clearMocks() {
      mockState.ipc = null;
      mockState.windows = null;
      mockState.osName = null;
    },
  };

  return {
    app: app,
    core: core,
    dpi: dpi,
    event: eventModule,
    image: imageModule,
    menu: menu,
    mocks: mocks,
    path: path,
    tray: tray,
    webview: webview,
    webviewWindow: webviewWindow,
    window: windowModule,
  };
})();
window.__SHELL__ = __SHELL_IIFE__;
