"""The menu plugin in the real program under openbox, called from the panel page in the main
window: menus the page builds pop up over the window as real popup-menu windows, and items
activated with the pointer or the keyboard (xdotool) reach the page's handler; a menu set as the
window's menu bar takes its place above the page and works the same way."""
import itertools
import json

from harness import constants as C
from harness import menus, x11
from harness.page_api import invoke
from harness.standin import wait_for

_slots = itertools.count()


def on_panel(vantle):
    program = vantle(inspector_server=True)
    panel = program.wait_page(lambda u: C.PANEL_PATH in u, what="the panel")
    return program, program.inspect(panel), program.window()


def run(insp, body, timeout=15.0):
    """The value of an async function with `body`, run in the page; a rejection fails the test."""
    slot = f"__menu_run_{next(_slots)}"
    insp.evaluate(f"(async () => {{ {body} }})().then("
                  f"v => window.{slot} = JSON.stringify({{ok: true, value: v === undefined ? null : v}}),"
                  f"e => window.{slot} = JSON.stringify({{ok: false, value: String(e)}})); 1")
    result = json.loads(wait_for(lambda: insp.evaluate(f"window.{slot} || null"), timeout,
                                 "the page's menu calls"))
    assert result["ok"], result["value"]
    return result["value"]


def hits(insp):
    return json.loads(insp.evaluate("JSON.stringify(window.__hits)"))


def wait_hits(insp, expected):
    wait_for(lambda: hits(insp) == expected or None, 10, f"the handler to receive {expected}")


def the_popup(env):
    return wait_for(lambda: (lambda found: found if len(found) == 1 else None)(menus.popup_menus(env)),
                    10, "one popup menu to map")[0]


def no_popup(env):
    wait_for(lambda: not menus.popup_menus(env), 10, "the popup menu to go")


def test_a_popup_over_the_window_sends_activated_ids_and_toggles_its_check_item(vantle, standin):
    program, insp, window = on_panel(vantle)
    env = program.env
    made = run(insp, """
        window.__hits = [];
        window.__menu = await __SHELL__.menu.Menu.new({
          items: [{ id: 'alpha', text: 'Alpha' }, { id: 'flag', text: 'Flag', checked: false },
                  { id: 'gamma', text: 'Gamma' }],
          action: (id) => window.__hits.push(id),
        });
        window.__flag = await __menu.get('flag');
        return [__menu.kind, __flag.kind, __flag.id, await __flag.isChecked()];""")
    assert made == ["Menu", "Check", "flag", False]
    assert menus.popup_menus(env) == []

    run(insp, "await __menu.popup(new __SHELL__.dpi.LogicalPosition(120, 80));")
    _, box = the_popup(env)
    wx, wy = x11.position(env, window)
    assert abs(box[0] - (wx + 120)) <= 12 and abs(box[1] - (wy + 80)) <= 12, (box, wx, wy)
    menus.click(env, *menus.item_centre(box, 0, 3))
    wait_hits(insp, ["alpha"])
    no_popup(env)

    # At the pointer this time; the check item takes the click into its state.
    run(insp, "await __menu.popup();")
    _, box = the_popup(env)
    menus.click(env, *menus.item_centre(box, 1, 3))
    wait_hits(insp, ["alpha", "flag"])
    assert run(insp, "return await __flag.isChecked();") is True
    no_popup(env)

    run(insp, "await __menu.popup(new __SHELL__.dpi.PhysicalPosition(300, 200));")
    _, box = the_popup(env)
    menus.click(env, *menus.item_centre(box, 1, 3))
    wait_hits(insp, ["alpha", "flag", "flag"])
    assert run(insp, "return await __flag.isChecked();") is False
    no_popup(env)
    # Set by the page, the state shows in the next popup: the keyboard picks the item.
    run(insp, "await __flag.setChecked(true); await __flag.setText('Flag (on)');")
    run(insp, "await __menu.popup(new __SHELL__.dpi.LogicalPosition(50, 50));")
    the_popup(env)
    menus.key(env, "Down", "Down", "Return")
    wait_hits(insp, ["alpha", "flag", "flag", "flag"])
    assert run(insp, "return [await __flag.isChecked(), await __flag.text()];") == [False, "Flag (on)"]
    program.assert_running()


def test_a_window_menu_is_a_real_menu_bar_whose_items_and_accelerators_reach_the_page(vantle, standin):
    program, insp, window = on_panel(vantle)
    env = program.env
    page_height = insp.evaluate("window.innerHeight")
    previous = run(insp, """
        window.__hits = [];
        window.__bar = await __SHELL__.menu.Menu.new({
          id: 'bar',
          items: [{ id: 'file', text: '&File', items: [
            { id: 'open', text: 'Open', accelerator: 'CmdOrCtrl+Shift+K' },
            { id: 'close', text: 'Close' },
            { id: 'wrap', text: 'Wrap', checked: false }] }],
          action: (id) => window.__hits.push(id),
        });
        return await __bar.setAsWindowMenu();""")
    assert previous is None
    # The bar stands above the page, which loses its height.
    bar_height = wait_for(lambda: (lambda d: d if d > 10 else None)(
        page_height - insp.evaluate("window.innerHeight")), 10, "the page to make room for the bar")
    wx, wy = x11.position(env, window)

    def activate_in_file_menu(index):
        menus.click(env, wx + 20, wy + bar_height // 2)
        _, box = the_popup(env)
        menus.click(env, *menus.item_centre(box, index, 3))
    activate_in_file_menu(0)
    wait_hits(insp, ["open"])
    no_popup(env)
    # The accelerator works while the window has the focus.
    menus.key(env, "ctrl+shift+k")
    wait_hits(insp, ["open", "open"])
    # A state the page sets reaches the bar's widgets at once: the click turns it off again.
    run(insp, "await (await __bar.get('wrap')).setChecked(true);")
    activate_in_file_menu(2)
    wait_hits(insp, ["open", "open", "wrap"])
    assert run(insp, "return await (await __bar.get('wrap')).isChecked();") is False
    no_popup(env)

    # Another menu takes the bar's place and answers the one it replaces.
    replaced = run(insp, """
        const other = await __SHELL__.menu.Menu.new({ items: [{ text: 'Other' }] });
        const before = await other.setAsWindowMenu();
        return [before.id, before.kind];""")
    assert replaced == ["bar", "Menu"]
    program.assert_running()


def test_menu_commands_change_items_and_refuse_what_they_cannot_do(vantle, standin):
    program, insp, _ = on_panel(vantle)
    changed = run(insp, """
        const M = __SHELL__.menu;
        const menu = await M.Menu.new({ id: 'm' });
        const [a, b, c] = await Promise.all(['a', 'b', 'c'].map((id) => M.MenuItem.new({ id, text: id })));
        const sub = await M.Submenu.new({ id: 'sub', text: 'Sub', items: [{ id: 'deep', text: 'Deep' }] });
        await menu.append([b, sub]);
        await menu.prepend(a);
        await menu.insert(c, 2);
        const ids = async () => (await menu.items()).map((i) => i.id + ':' + i.kind);
        const built = await ids();
        const deep = await menu.get('deep');
        const removedAt = await menu.removeAt(0);
        await menu.remove(c);
        const past = await menu.removeAt(9);
        const defaults = await M.Menu.default();
        const firstApp = await defaults.setAsAppMenu();
        const secondApp = await menu.setAsAppMenu();
        return { built, deep: [deep.id, deep.kind, await deep.text()], removedAt: removedAt.id,
                 left: await ids(), past,
                 defaults: (await defaults.items()).map((i) => i.kind),
                 apps: [firstApp, secondApp && secondApp.id === defaults.id] };""")
    assert changed == {
        "built": ["a:MenuItem", "b:MenuItem", "c:MenuItem", "sub:Submenu"],
        "deep": ["deep", "MenuItem", "Deep"],
        "removedAt": "a",
        "left": ["b:MenuItem", "sub:Submenu"],
        "past": None,
        "defaults": ["Submenu"] * 5,
        "apps": [None, True],
    }

    ok, item = invoke(insp, "plugin:menu|new", {"kind": "MenuItem", "options": {"text": "x"}})
    assert ok == "ok"
    ok, menu = invoke(insp, "plugin:menu|new", {"kind": "Menu", "options": {}})
    rid, menu_rid = item[0], menu[0]
    cases = [
        ("set_as_windows_menu_for_nsapp", {"rid": menu_rid}, ["ok", None]),
        ("set_as_help_menu_for_nsapp", {"rid": menu_rid}, ["ok", None]),
        ("popup", {"rid": menu_rid, "kind": "Menu", "window": "nowhere", "at": None},
         ["err", "window nowhere not found"]),
        ("set_accelerator", {"rid": rid, "kind": "MenuItem", "accelerator": "Ctrl+Banana"},
         ["err", "invalid args `accelerator` for command `set_accelerator`: "
                 "invalid accelerator `Ctrl+Banana`: `Banana` is not a key"]),
        ("is_checked", {"rid": rid, "kind": "MenuItem"},
         ["err", "is_checked does not apply to a MenuItem"]),
        ("text", {"rid": rid, "kind": "Check"},
         ["err", f"resource id {rid} is a MenuItem, not a Check"]),
        ("append", {"rid": menu_rid, "kind": "Menu", "items": [[menu_rid, "Menu"]]},
         ["err", "a Menu cannot be an item of another menu"]),
        ("new", {"kind": "Gadget", "options": {}},
         ["err", "invalid args `kind` for command `new`: unknown menu item kind `Gadget`"]),
        ("popup", {"rid": menu_rid, "kind": "Menu", "window": None, "at": {"Inches": {"x": 1}}},
         ["err", "invalid args `at` for command `popup`: invalid type: map, "
                 "expected a position {\"Logical\" or \"Physical\": {x, y}}"]),
    ]
    for command, args, expected in cases:
        assert invoke(insp, f"plugin:menu|{command}", args) == expected, command
    assert invoke(insp, "plugin:resources|close", {"rid": rid}) == ["ok", None]
    assert invoke(insp, "plugin:menu|text", {"rid": rid, "kind": "MenuItem"}) == \
        ["err", f"resource id {rid} is invalid"]
    program.assert_running()


def test_predefined_items_act_on_the_window_they_are_shown_over(vantle, standin):
    program, insp, window = on_panel(vantle)
    env = program.env
    maximized = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
    wait_for(lambda: maximized <= x11.net_wm_state(program.window_props(window, "_NET_WM_STATE"))
             or None, 10, "the main window to be maximized")
    run(insp, """
        window.__hits = [];
        window.__menu = await __SHELL__.menu.Menu.new({
          items: [{ item: 'Maximize' }, { item: { About: { name: 'Menu test', version: '9.9' } } },
                  { item: 'Hide' }],
          action: (id) => window.__hits.push(id),
        });""")
    run(insp, "await __menu.popup(new __SHELL__.dpi.LogicalPosition(200, 200));")
    _, box = the_popup(env)
    menus.click(env, *menus.item_centre(box, 0, 3))
    wait_for(lambda: not maximized & x11.net_wm_state(program.window_props(window, "_NET_WM_STATE"))
             or None, 10, "Maximize to take the window out of its maximized state")
    no_popup(env)

    run(insp, "await __menu.popup(new __SHELL__.dpi.LogicalPosition(200, 200));")
    _, box = the_popup(env)
    menus.click(env, *menus.item_centre(box, 1, 3))
    dialogs = wait_for(lambda: [w for w in x11.windows_of(env, program.pid) if w != window] or None,
                       10, "the About dialog to map")
    assert [x11.quoted(program.window_props(d, "_NET_WM_NAME").get("_NET_WM_NAME"))
            for d in dialogs] == ["About Menu test"]
    # Predefined items do their own work: the page hears nothing of them.
    assert hits(insp) == []
    program.assert_running()
