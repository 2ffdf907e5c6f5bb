"""The window and webview plugins in the real program under openbox, called from the panel page
in the main window: what the page is told of its window, its webview and the monitors matches
what the X server reports (xwininfo, xprop, xrandr, xdotool); the maximize toggle, by command and
by a double click on a drag region; further windows; the inspector; and the window commands that
no page may call."""
import os

import pytest

from harness import constants as C
from harness import x11
from harness.page_api import invoke
from harness.standin import wait_for

PROBE = f"{C.PLATFORM_ORIGIN}/__test/probe.html"
MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
OK = ["ok", None]


def on_panel(vantle, env=None):
    """The program on its start address, its main X window, and an inspector of its panel page."""
    program = vantle(env=env, inspector_server=True)
    panel = program.wait_page(lambda u: C.PANEL_PATH in u, what="the panel")
    return program, program.window(), program.inspect(panel)


def window_cmd(insp, command, args=None):
    return invoke(insp, f"plugin:window|{command}", args)


def answer(insp, command, args=None):
    """The value of a command that must succeed: a window plugin command by its own name, any
    other by its full name."""
    full = command if command.startswith("plugin:") else f"plugin:window|{command}"
    kind, value = invoke(insp, full, args)
    assert kind == "ok", f"{full}: {value}"
    return value


def near(reply, expected, scale):
    """Whether a {width, height} or {x, y} reply matches the X server's values: exactly at scale
    1; at scale 2 GTK keeps whole logical pixels, so an odd physical value is one off."""
    return reply.keys() == expected.keys() and all(
        abs(reply[k] - expected[k]) <= scale - 1 for k in expected)


def maximized(program, window):
    return MAXIMIZED <= x11.net_wm_state(program.window_props(window, "_NET_WM_STATE"))


@pytest.mark.parametrize("scale", [1, 2])
def test_queries_match_what_the_x_server_reports(vantle, standin, scale):
    # GDK_SCALE makes GTK's logical pixels twice the X server's: the page is still answered in
    # the X server's (physical) pixels.
    program, window, insp = on_panel(vantle, env={"GDK_SCALE": str(scale)})
    env = program.env
    with insp:
        wait_for(lambda: maximized(program, window), 15, "the main window maximized")
        # The answers settle once the window manager has placed the maximized window.
        def client_size():
            return dict(zip(("width", "height"), x11.geometry(env, window)))
        wait_for(lambda: near(answer(insp, "inner_size"), client_size(), scale), 15,
                 "the inner size of the maximized window")

        assert answer(insp, "title") == x11.quoted(program.window_props(window, "_NET_WM_NAME")
                                                   ["_NET_WM_NAME"])
        assert answer(insp, "scale_factor") == scale

        # Inner is the client area; outer adds the frame that openbox drew around it.
        width, height = x11.geometry(env, window)
        x, y = x11.position(env, window)
        left, right, top, bottom = x11.frame_extents(env, window)
        assert top > 0
        inner = {"width": width, "height": height}
        assert near(answer(insp, "inner_size"), inner, scale)
        assert near(answer(insp, "inner_position"), {"x": x, "y": y}, scale)
        assert answer(insp, "outer_size") == {"width": width + left + right,
                                              "height": height + top + bottom}
        assert answer(insp, "outer_position") == {"x": x - left, "y": y - top}
        # The page's own label and the label "main" name the same window.
        assert answer(insp, "inner_size", {"label": "main"}) == answer(insp, "inner_size")

        # The webview fills the window below no menu bar.
        assert answer(insp, "plugin:webview|webview_position") == {"x": 0, "y": 0}
        assert near(answer(insp, "plugin:webview|webview_size", {"label": "main"}), inner, scale)

        states = {command: answer(insp, command) for command in [
            "is_maximized", "is_focused", "is_decorated", "is_visible", "is_fullscreen",
            "is_minimized", "is_resizable", "is_maximizable", "is_minimizable", "is_closable",
            "is_enabled", "is_always_on_top"]}
        net_state = x11.net_wm_state(program.window_props(window, "_NET_WM_STATE"))
        assert states == {
            "is_maximized": True, "is_focused": x11.active_window(env) == window,
            "is_decorated": True, "is_visible": x11.is_viewable(env, window),
            "is_fullscreen": "_NET_WM_STATE_FULLSCREEN" in net_state,
            "is_minimized": "_NET_WM_STATE_HIDDEN" in net_state,
            "is_resizable": True, "is_maximizable": True, "is_minimizable": True,
            "is_closable": True, "is_enabled": True,
            "is_always_on_top": "_NET_WM_STATE_ABOVE" in net_state}
        assert states["is_focused"] and states["is_visible"]

        # The monitors as xrandr lists them, with the window manager's work area.
        area_x, area_y, area_w, area_h = x11.workarea(env)
        expected = [{"name": name, "position": {"x": mx, "y": my},
                     "size": {"width": mw, "height": mh},
                     "workArea": {"position": {"x": area_x, "y": area_y},
                                  "size": {"width": area_w, "height": area_h}},
                     "scaleFactor": scale}
                    for name, mx, my, mw, mh in x11.monitors(env)]
        assert len(expected) == 1
        assert answer(insp, "available_monitors") == expected
        assert answer(insp, "current_monitor") == expected[0]
        assert answer(insp, "primary_monitor") == expected[0]
        (_, mx, my, mw, mh), = x11.monitors(env)
        # Points in physical pixels: the last pixel of the monitor is on it, the next is not.
        assert answer(insp, "monitor_from_point", {"x": mx + mw - 1, "y": my + mh - 1}) == expected[0]
        assert answer(insp, "monitor_from_point", {"x": mx + mw, "y": my}) is None
        assert answer(insp, "monitor_from_point", {"x": mx - 0.5, "y": my}) is None

        x11.move_pointer(env, 124, 46)
        assert answer(insp, "cursor_position") == {"x": 124, "y": 46}
        assert x11.pointer(env) == (124, 46)
    program.assert_running()


def test_theme_follows_the_gtk_settings(vantle, session, standin):
    program, _, insp = on_panel(vantle)
    with insp:
        assert answer(insp, "theme") == "light"
    program.stop()

    settings = os.path.join(session.env["XDG_CONFIG_HOME"], "gtk-3.0", "settings.ini")
    os.makedirs(os.path.dirname(settings), exist_ok=True)
    with open(settings, "w") as f:
        f.write("[Settings]\ngtk-application-prefer-dark-theme=1\n")
    program, _, insp = on_panel(vantle)
    with insp:
        assert answer(insp, "theme") == "dark"


def test_errors_name_what_is_wrong(vantle, standin):
    program, _, insp = on_panel(vantle)
    with insp:
        for command in ["title", "inner_size", "is_maximized", "current_monitor",
                        "internal_toggle_maximize"]:
            assert window_cmd(insp, command, {"label": "nosuch"}) == [
                "err", "window not found: nosuch"], command
        for command in ["webview_position", "webview_size"]:
            assert invoke(insp, f"plugin:webview|{command}", {"label": "nosuch"}) == [
                "err", "webview not found: nosuch"], command
        kind, text = window_cmd(insp, "title", {"label": 5})
        assert kind == "err" and text.startswith("invalid args `label` for command `title`: "), text
        kind, text = window_cmd(insp, "monitor_from_point", {"x": 1})
        assert kind == "err" and text.startswith(
            "invalid args `y` for command `monitor_from_point`: "), text
        kind, text = window_cmd(insp, "monitor_from_point", {"x": "left", "y": 1})
        assert kind == "err" and text.startswith(
            "invalid args `x` for command `monitor_from_point`: "), text

        assert window_cmd(insp, "activity_name") == [
            "err", "activity_name: this desktop system has no activities"]
        assert window_cmd(insp, "scene_identifier") == [
            "err", "scene_identifier: this desktop system has no scenes"]
    program.assert_running()


# A drag region across the top of the page that drags from anywhere inside it ("deep"), holding
# a plain label and a button; a listener on `window` sees every press that the drag-region script
# did not take for itself.
DRAG_REGION = """
(() => {
  const region = document.createElement('div');
  region.setAttribute('data-shell-drag-region', 'deep');
  region.style.cssText = 'position:fixed;left:0;top:0;width:400px;height:120px;z-index:99999;background:#ddd';
  const label = document.createElement('span');
  label.textContent = 'drag me';
  label.style.cssText = 'position:absolute;left:20px;top:40px;width:100px;height:40px';
  const button = document.createElement('button');
  button.textContent = 'press';
  button.style.cssText = 'position:absolute;left:300px;top:20px;width:80px;height:60px';
  region.append(label, button);
  document.body.appendChild(region);
  window.__presses = [];
  window.addEventListener('mousedown', (e) => window.__presses.push([e.target.tagName, e.detail]));
  return 1;
})()
"""


def test_maximize_toggles_by_command_and_by_double_click_on_a_drag_region(vantle, standin):
    program, window, insp = on_panel(vantle)
    env = program.env
    with insp:
        wait_for(lambda: maximized(program, window), 15, "the main window maximized")
        assert window_cmd(insp, "internal_toggle_maximize") == OK
        wait_for(lambda: not maximized(program, window), 15, "the window unmaximized")
        wait_for(lambda: answer(insp, "is_maximized") is False, 15, "is_maximized false")
        assert window_cmd(insp, "internal_toggle_maximize", {"label": "main"}) == OK
        wait_for(lambda: maximized(program, window), 15, "the window maximized again")
        wait_for(lambda: answer(insp, "is_maximized") is True, 15, "is_maximized true")

        assert insp.evaluate(DRAG_REGION) == 1

        def on_screen(css_x, css_y):
            inner = answer(insp, "inner_position")
            return inner["x"] + css_x, inner["y"] + css_y

        # A double click on the label inside the region: the script takes both presses (the
        # page sees neither) and the second one toggles the window.
        x11.click(env, *on_screen(60, 60), times=2)
        wait_for(lambda: not maximized(program, window), 15, "unmaximized by the double click")
        assert insp.evaluate("window.__presses.length") == 0

        # A double click on the button inside it is the page's: no toggle.
        x11.click(env, *on_screen(340, 50), times=2)
        wait_for(lambda: insp.evaluate("JSON.stringify(window.__presses)") ==
                 '[["BUTTON",1],["BUTTON",2]]', 15, "the page to see both presses")
        assert answer(insp, "is_maximized") is False and not maximized(program, window)

        # On the region itself, beside the label.
        x11.click(env, *on_screen(200, 100), times=2)
        wait_for(lambda: maximized(program, window), 15, "maximized by the next double click")
        assert insp.evaluate("window.__presses.length") == 2
    program.assert_running()


def test_all_windows_and_webviews_list_a_further_window(vantle, standin):
    program, main_window, insp = on_panel(vantle)
    env = program.env
    with insp:
        assert answer(insp, "get_all_windows") == ["main"]
        before = set(x11.windows_of(env, program.pid))
        assert invoke(insp, "lumvo_open_window", {"url": f"{PROBE}?further=1",
                                                  "label": "lumvo-krosk-w"}) == OK
        further = wait_for(lambda: set(x11.windows_of(env, program.pid)) - before or None, 15,
                           "the further window to map").pop()
        assert sorted(answer(insp, "get_all_windows")) == ["lumvo-krosk-w", "main"]
        assert sorted(answer(insp, "plugin:webview|get_all_webviews"), key=lambda w: w["label"]) == [
            {"label": "lumvo-krosk-w", "windowLabel": "lumvo-krosk-w"},
            {"label": "main", "windowLabel": "main"}]

        # The main page asks about the further window by its label.
        wait_for(lambda: answer(insp, "inner_size", {"label": "lumvo-krosk-w"}) ==
                 dict(zip(("width", "height"), x11.geometry(env, further))), 15,
                 "the further window's size")
        assert answer(insp, "title", {"label": "lumvo-krosk-w"}) == x11.quoted(
            program.window_props(further, "_NET_WM_NAME")["_NET_WM_NAME"])
        x, y = x11.position(env, further)
        assert answer(insp, "inner_position", {"label": "lumvo-krosk-w"}) == {"x": x, "y": y}
        assert answer(insp, "is_maximized", {"label": "lumvo-krosk-w"}) is maximized(program, further)
        assert answer(insp, "plugin:webview|webview_size", {"label": "lumvo-krosk-w"}) == dict(
            zip(("width", "height"), x11.geometry(env, further)))
        # Focus went to the new window.
        wait_for(lambda: x11.active_window(env) == further, 15, "the further window active")
        wait_for(lambda: answer(insp, "is_focused", {"label": "lumvo-krosk-w"}) is True, 15,
                 "the further window focused")
        assert answer(insp, "is_focused") is False
    program.assert_running()


def test_devtools_toggle_opens_and_closes_the_inspector(vantle, standin):
    program, _, insp = on_panel(vantle)
    with insp:
        # The inspector opens docked in the window, so the page's viewport gives it room.
        full = insp.evaluate("window.innerHeight")
        assert invoke(insp, "plugin:webview|internal_toggle_devtools") == OK
        wait_for(lambda: insp.evaluate("window.innerHeight") < full, 15, "the inspector to open")
        program.assert_running()
        assert invoke(insp, "plugin:webview|internal_toggle_devtools", {"label": "main"}) == OK
        wait_for(lambda: insp.evaluate("window.innerHeight") == full, 15, "the inspector to close")

        # Open and closed again, and only for the page's own webview.
        assert invoke(insp, "plugin:webview|internal_toggle_devtools") == OK
        wait_for(lambda: insp.evaluate("window.innerHeight") < full, 15, "the inspector again")
        assert invoke(insp, "plugin:webview|internal_toggle_devtools") == OK
        wait_for(lambda: insp.evaluate("window.innerHeight") == full, 15, "closed again")
        assert invoke(insp, "lumvo_open_window", {"url": f"{PROBE}?devtools=1",
                                                  "label": "lumvo-krosk-d"}) == OK
        wait_for(lambda: "lumvo-krosk-d" in answer(insp, "get_all_windows"), 15, "the further window")
        assert invoke(insp, "plugin:webview|internal_toggle_devtools", {"label": "lumvo-krosk-d"}) == [
            "err", "internal_toggle_devtools: only the calling webview's inspector can be toggled"]
        assert invoke(insp, "plugin:webview|internal_toggle_devtools", {"label": "nosuch"}) == [
            "err", "webview not found: nosuch"]
    program.assert_running()


REFUSED = ["plugin:window|start_dragging", "plugin:window|set_title", "plugin:window|maximize",
           "plugin:window|toggle_maximize", "plugin:window|close", "plugin:window|set_size",
           "plugin:webview|create_webview_window", "plugin:webview|set_webview_size",
           "plugin:webview|webview_close"]


def test_window_commands_outside_the_grants_stay_refused(vantle, standin):
    program, window, insp = on_panel(vantle)
    with insp:
        for command in REFUSED:
            assert invoke(insp, command, {"value": "x"}) == [
                "err", f"Command {command} not allowed by ACL"], command
        assert answer(insp, "title") == "Vantle"
    program.assert_running()
    assert x11.windows_of(program.env, program.pid) == [window]
