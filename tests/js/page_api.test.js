// The page API's modules: the commands they wrap are exactly the core
// plugins' commands, a few argument shapes, core's Channel and plugin
// listeners, and the mocks.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { makePage, settle, reply, plain } = require('./page_fixture');

// The core plugins' commands, as their permission manifests list them.
const CORE_COMMANDS = {
  app: 'app_hide app_show bundle_type default_window_icon fetch_data_store_identifiers identifier name register_listener remove_data_store remove_listener set_app_theme set_dock_visibility shell_version supports_multiple_windows version',
  event: 'emit emit_to listen unlisten',
  image: 'from_bytes from_path new rgba size',
  menu: 'append create_default get insert is_checked is_enabled items new popup prepend remove remove_at set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text',
  path: 'basename dirname extname is_absolute join normalize resolve resolve_directory',
  resources: 'close',
  tray: 'get_by_id new remove_by_id set_icon set_icon_as_template set_icon_with_as_template set_menu set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible',
  webview: 'clear_all_browsing_data create_webview create_webview_window get_all_webviews internal_toggle_devtools print reparent set_webview_auto_resize set_webview_background_color set_webview_focus set_webview_position set_webview_size set_webview_zoom webview_close webview_hide webview_position webview_show webview_size',
  window: 'activity_name available_monitors center close create current_monitor cursor_position destroy get_all_windows hide inner_position inner_size internal_toggle_maximize is_always_on_top is_closable is_decorated is_enabled is_focused is_fullscreen is_maximizable is_maximized is_minimizable is_minimized is_resizable is_visible maximize minimize monitor_from_point outer_position outer_size primary_monitor request_user_attention scale_factor scene_identifier set_always_on_bottom set_always_on_top set_background_color set_badge_count set_badge_label set_closable set_content_protected set_cursor_grab set_cursor_icon set_cursor_position set_cursor_visible set_decorations set_effects set_enabled set_focus set_focusable set_fullscreen set_icon set_ignore_cursor_events set_max_size set_maximizable set_min_size set_minimizable set_overlay_icon set_position set_progress_bar set_resizable set_shadow set_simple_fullscreen set_size set_size_constraints set_skip_taskbar set_theme set_title set_title_bar_style set_visible_on_all_workspaces show start_dragging start_resize_dragging theme title toggle_maximize unmaximize unminimize',
};

test('the wrapper modules reach every core plugin command and no other', async () => {
  const page = makePage();
  const calls = page.run(`(() => {
    const calls = [];
    const S = __SHELL__;
    S.mocks.mockIPC((cmd) => { calls.push(cmd); return null; });
    const call = (fn, self) => { try { const r = fn.call(self, 1, 2, 3); if (r && r.catch) r.catch(() => {}); } catch (e) {} };
    const methods = (proto) => {
      const names = new Set();
      for (let p = proto; p && p !== Object.prototype; p = Object.getPrototypeOf(p)) {
        for (const name of Object.getOwnPropertyNames(p)) {
          const d = Object.getOwnPropertyDescriptor(p, name);
          if (name !== 'constructor' && typeof d.value === 'function') names.add(name);
        }
      }
      return [...names];
    };
    const instances = {
      Window: new S.window.Window('main'),
      Webview: new S.webview.Webview(new S.window.Window('main'), 'main'),
      WebviewWindow: new S.webviewWindow.WebviewWindow('main'),
      Image: new S.image.Image(1),
      TrayIcon: new S.tray.TrayIcon(1, 'tray'),
      Menu: new S.menu.Menu(1, 'm', 'Menu'),
      Submenu: new S.menu.Submenu(1, 's', 'Submenu'),
      MenuItem: new S.menu.MenuItem(1, 'i', 'MenuItem'),
      CheckMenuItem: new S.menu.CheckMenuItem(1, 'c', 'Check'),
      IconMenuItem: new S.menu.IconMenuItem(1, 'n', 'Icon'),
      PredefinedMenuItem: new S.menu.PredefinedMenuItem(1, 'p', 'Predefined'),
    };
    for (const name of ['app', 'event', 'image', 'menu', 'path', 'tray', 'webview', 'webviewWindow', 'window']) {
      for (const [member, value] of Object.entries(S[name])) {
        if (typeof value !== 'function') continue;
        if (member in instances) {
          for (const s of Object.getOwnPropertyNames(value)) if (typeof value[s] === 'function') call(value[s], value);
          for (const m of methods(Object.getPrototypeOf(instances[member]))) call(instances[member][m], instances[member]);
        } else {
          call(value, S[name]);
        }
      }
    }
    new S.core.PluginListener('app', 'e', 1).unregister();
    S.event.listen('e', () => {}).then((unlisten) => unlisten());
    return calls;
  })()`);
  await settle();
  const reached = new Set(plain(calls));
  const expected = new Set(
    Object.entries(CORE_COMMANDS).flatMap(([plugin, list]) => list.split(' ').map((c) => `plugin:${plugin}|${c}`)),
  );
  assert.deepEqual([...reached].filter((c) => !expected.has(c)), [], 'commands that no core plugin has');
  assert.deepEqual([...expected].filter((c) => !reached.has(c)), [], 'core commands without a wrapper');
});

test('argument shapes of the wrappers', () => {
  const cases = [
    ['__SHELL__.window.getCurrentWindow().setTitle("t")', 'plugin:window|set_title', { label: 'main', value: 't' }],
    ['__SHELL__.window.getCurrentWindow().isMaximized()', 'plugin:window|is_maximized', { label: 'main' }],
    ['__SHELL__.window.getCurrentWindow().setSize(new __SHELL__.dpi.LogicalSize(800, 600))', 'plugin:window|set_size',
      { label: 'main', value: { Logical: { width: 800, height: 600 } } }],
    ['__SHELL__.window.getCurrentWindow().setIcon(new __SHELL__.image.Image(4))', 'plugin:window|set_icon', { label: 'main', value: 4 }],
    ['__SHELL__.window.monitorFromPoint(3, 4)', 'plugin:window|monitor_from_point', { x: 3, y: 4 }],
    ['__SHELL__.path.join("a", "b")', 'plugin:path|join', { paths: ['a', 'b'] }],
    ['__SHELL__.path.appDataDir()', 'plugin:path|resolve_directory', { directory: 14 }],
    ['__SHELL__.path.basename("/a/b.txt", ".txt")', 'plugin:path|basename', { path: '/a/b.txt', ext: '.txt' }],
    ['__SHELL__.image.Image.new(new Uint8Array([1, 2, 3, 4]), 1, 1)', 'plugin:image|new', { rgba: [1, 2, 3, 4], width: 1, height: 1 }],
    ['new __SHELL__.menu.Menu(3, "m", "Menu").append([new __SHELL__.menu.MenuItem(5, "i", "MenuItem")])', 'plugin:menu|append',
      { rid: 3, kind: 'Menu', items: [[5, 'MenuItem']] }],
    ['new __SHELL__.core.Resource(9).close()', 'plugin:resources|close', { rid: 9 }],
    ['__SHELL__.app.getVersion()', 'plugin:app|version', {}],
    ['__SHELL__.webview.getCurrentWebview().setZoom(1.5)', 'plugin:webview|set_webview_zoom', { label: 'main', value: 1.5 }],
  ];
  for (const [call, command, args] of cases) {
    const page = makePage();
    page.run(call);
    const [request] = page.requests;
    assert.equal(decodeURIComponent(request.url.slice('ipc://localhost/'.length)), command, call);
    assert.deepEqual(JSON.parse(request.body), args, call);
  }
});

test('a Channel hands its messages over in index order and ends after the last', () => {
  const page = makePage();
  page.run(`window.got = []; window.channel = new __SHELL__.core.Channel((m) => got.push(m));
    const run = (raw) => __SHELL_INTERNALS__.runCallback(channel.id, raw);
    run({ index: 2, message: 'c' });
    run({ index: 3, end: true });
    run({ index: 0, message: 'a' });`);
  assert.deepEqual(plain(page.run('got')), ['a']);
  assert.equal(page.run('__SHELL_INTERNALS__.callbacks.has(channel.id)'), true);
  page.run(`__SHELL_INTERNALS__.runCallback(channel.id, { index: 1, message: 'b' })`);
  assert.deepEqual(plain(page.run('got')), ['a', 'b', 'c']);
  assert.equal(page.run('__SHELL_INTERNALS__.callbacks.has(channel.id)'), false, 'forgotten after the end');
  assert.equal(page.run('channel.__SHELL_TO_IPC_KEY__()'), '__CHANNEL__:' + page.run('channel.id'));
});

test('addPluginListener sends a channel and unregisters by its id', async () => {
  const page = makePage();
  page.run(`__SHELL__.core.addPluginListener('app', 'backButton', () => {}).then((l) => { window.listener = l; })`);
  const register = JSON.parse(page.requests[0].body);
  assert.equal(page.requests[0].url, 'ipc://localhost/plugin%3Aapp%7Cregister_listener');
  assert.match(register.handler, /^__CHANNEL__:\d+$/);
  reply(page.requests[0], { json: null });
  await settle();
  page.run('listener.unregister()');
  assert.deepEqual(JSON.parse(page.requests[1].body), {
    event: 'backButton',
    channelId: Number(register.handler.split(':')[1]),
  });
});

test('core.invoke is the channel invoke; mocks answer instead and clear', async () => {
  const page = makePage();
  assert.equal(page.run('__SHELL__.core.isShell()'), true);
  assert.equal(page.run('__SHELL__.core.SERIALIZE_TO_IPC_FN'), '__SHELL_TO_IPC_KEY__');
  assert.equal(page.run('__SHELL__.core.convertFileSrc("/a b/c")'), 'asset://localhost/%2Fa%20b%2Fc');
  page.run(`__SHELL__.mocks.mockIPC((cmd, args) => ({ cmd, args }));
    __SHELL__.mocks.mockWindows('other');
    __SHELL__.core.invoke('x', { a: 1 }).then((r) => { window.mocked = r; });`);
  await settle();
  assert.deepEqual(plain(page.run('mocked')), { cmd: 'x', args: { a: 1 } });
  assert.equal(page.run('__SHELL__.window.getCurrentWindow().label'), 'other');
  assert.equal(page.requests.length, 0);
  page.run('__SHELL__.mocks.clearMocks(); __SHELL__.core.invoke("y")');
  assert.equal(page.requests.length, 1);
  assert.equal(page.run('__SHELL__.window.getCurrentWindow().label'), 'main');
});
