"""The page's window commands in the real program under openbox: window control as the window
manager sees it, the gate and ready checks of the own main page, further windows and a further
instance of the program."""
import os

from harness import constants as C
from harness import x11
from harness.page_api import invoke, start
from harness.standin import wait_for

PROBE = f"{C.PLATFORM_ORIGIN}/__test/probe.html"
MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
FULLSCREEN = "_NET_WM_STATE_FULLSCREEN"
OK = ["ok", None]


def on_panel(vantle, *args):
    """The program on its start address, and an inspector of its panel page."""
    program = vantle(*args, inspector_server=True)
    panel = program.wait_page(lambda u: C.PANEL_PATH in u, what="the panel")
    return program, program.inspect(panel)


def state(program, window):
    return x11.net_wm_state(program.window_props(window, "_NET_WM_STATE"))


def open_further(program, insp, label, query):
    """Opens a further window on the probe page from `insp`'s page; (its X window, inspector)."""
    before = set(x11.windows_of(program.env, program.pid))
    assert invoke(insp, "lumvo_open_window", {"url": f"{PROBE}?{query}", "label": label}) == OK
    page = program.wait_page(lambda u: f"probe.html?{query}" in u, what="the further window")
    window = wait_for(lambda: (set(x11.windows_of(program.env, program.pid)) - before or None),
                      15, "the further window to map").pop()
    return window, program.inspect(page)


def test_size_leaves_full_screen_and_maximized_and_centres_for_the_new_size(vantle, standin):
    # A further window: the main window's minimum of 480 by 360 would hide the lower bound.
    program, insp = on_panel(vantle)
    with insp:
        window, further = open_further(program, insp, "lumvo-krosk-size", "size=1")
    with further:
        assert invoke(further, "lumvo_window_ctl", {"op": "maximize"}) == OK
        wait_for(lambda: MAXIMIZED <= state(program, window), 15, "maximized")
        assert invoke(further, "lumvo_window_ctl", {"op": "fullscreen"}) == OK
        wait_for(lambda: FULLSCREEN in state(program, window), 15, "full screen")

        # A width below the range gives the smallest; the height falls back to 800.
        assert invoke(further, "lumvo_window_ctl", {"op": "size", "width": 100}) == OK
        wait_for(lambda: x11.geometry(program.env, window) == (320, 800), 15, "320 by 800")
        assert not (state(program, window) & (MAXIMIZED | {FULLSCREEN}))

        # Centred on the work area for 320 by 800: the old, full-screen size would put the
        # frame at the top left corner.
        area_x, area_y, area_w, area_h = x11.workarea(program.env)
        left, _, top, _ = x11.frame_extents(program.env, window)
        expected = (area_x + (area_w - 320) // 2, area_y + (area_h - 800) // 2)

        def frame_corner():
            x, y = x11.position(program.env, window)
            return (x - left, y - top)
        wait_for(lambda: all(abs(a - b) <= 1 for a, b in zip(frame_corner(), expected)), 15,
                 f"the frame at {expected}")
    program.assert_running()


def test_ops_are_exact_and_their_sizes_are_read_first(vantle, standin):
    program, insp = on_panel(vantle)
    with insp:
        for op in ["Size", "SIZE", "", "close ", "minimize"]:
            assert invoke(insp, "lumvo_window_ctl", {"op": op}) == [
                "err", "lumvo_window_ctl: unknown op"], op
        # The width is read before the op is looked at, whatever the op.
        kind, text = invoke(insp, "lumvo_window_ctl", {"op": "nosuch", "width": "wide"})
        assert kind == "err" and text.startswith(
            "invalid args `width` for command `lumvo_window_ctl`: "), text
    program.assert_running()
    assert len(x11.windows_of(program.env, program.pid)) == 1


def test_gate_and_ready_answer_only_the_own_main_page(vantle, standin):
    program, insp = on_panel(vantle)
    main_window = program.window()
    with insp:
        for cmd in ["lumvo_gate_open", "lumvo_gate_show", "lumvo_app_ready"]:
            assert invoke(insp, cmd) == OK, cmd
        # A window labelled like the krosk windows may call them, but it is not the main page.
        window, further = open_further(program, insp, "lumvo-krosk-x", "krosk=1")
        with further:
            for cmd, text in [("lumvo_gate_open", "gate: not the application's own page"),
                              ("lumvo_gate_show", "gate: not the application's own page"),
                              ("lumvo_app_ready", "ready: not the application's own page")]:
                assert invoke(further, cmd) == ["err", text], cmd

            # Window control reaches the calling window only, as the window manager shows.
            assert invoke(further, "lumvo_window_ctl", {"op": "frameless"}) == OK
            wait_for(lambda: x11.frame_extents(program.env, window) == (0, 0, 0, 0), 15,
                     "no frame")
            assert invoke(further, "lumvo_window_ctl", {"op": "framed"}) == OK
            wait_for(lambda: (x11.frame_extents(program.env, window) or (0,))[2] > 0, 15,
                     "a title bar again")
            assert x11.frame_extents(program.env, main_window)[2] > 0
            assert invoke(further, "lumvo_window_ctl", {"op": "maximize"}) == OK
            wait_for(lambda: MAXIMIZED <= state(program, window), 15, "the window maximized")

            # "front" from the main page brings the main window back before the further one.
            wait_for(lambda: x11.active_window(program.env) == window, 15, "the further window active")
            assert invoke(insp, "lumvo_window_ctl", {"op": "front"}) == OK
            wait_for(lambda: x11.active_window(program.env) == main_window, 15,
                     "the main window active")

            # "close" ends the calling window and leaves the main one.
            start(further, "lumvo_window_ctl", {"op": "close"})
        wait_for(lambda: x11.windows_of(program.env, program.pid) == [main_window], 15,
                 "only the main window left")
        assert invoke(insp, "lumvo_app_ready") == OK
    program.assert_running()


def test_gate_and_ready_refuse_the_built_in_page(vantle, standin):
    # An address on the platform host that does not begin with "http" shows the built-in page.
    program = vantle(f"HTTPS://{C.PLATFORM_HOST}{C.PANEL_PATH}", inspector_server=True)
    page = program.wait_page(lambda u: u.startswith("shell://localhost"), what="the built-in page")
    with program.inspect(page) as insp:
        assert invoke(insp, "lumvo_gate_show") == ["err", "gate: not the application's own page"]
        assert invoke(insp, "lumvo_app_ready") == ["err", "ready: not the application's own page"]
    program.assert_running()


def test_further_windows_labels_and_their_initialization_script(vantle, standin):
    program, insp = on_panel(vantle)
    with insp:
        window, further = open_further(program, insp, "w" * 60, "long=1")
        with further:
            assert further.evaluate("window.__SHELL_INTERNALS__.metadata.currentWindow.label") == "w" * 48
            # The built-in start address, not the window's own first address, and the bridge.
            assert further.evaluate("window.__LV_PANEL_URL") == C.DEFAULT_PANEL_URL
            assert further.evaluate("window.__LUMVO_DESKTOP__") is True
            assert further.evaluate("typeof window.__lvScopeTarget") == "function"
            # Labels that no grant admits: its page can call nothing, window control included.
            assert invoke(further, "lumvo_window_ctl", {"op": "maximize"}) == [
                "err", "Command lumvo_window_ctl not allowed by ACL"]

        game, in_game = open_further(program, insp, "?! ...", "game=1")
        with in_game:
            assert in_game.evaluate("window.__SHELL_INTERNALS__.metadata.currentWindow.label") == "lumvo-game"
            assert invoke(in_game, "lumvo_window_ctl", {"op": "close"}) == [
                "err", "Command lumvo_window_ctl not allowed by ACL"]
        assert game in x11.windows_of(program.env, program.pid)
    program.assert_running()


def test_open_app_window_starts_a_further_instance_on_the_serialised_address(vantle, standin):
    program, insp = on_panel(vantle)
    address = f"https://{C.PLATFORM_HOST.upper()}:443/__test/probe.html?instance=2"
    with insp:
        assert invoke(insp, "lumvo_open_app_window", {"url": address}) == OK

    def child():
        kids = [p for p, comm in program.descendants() if comm == os.path.basename(program.binary)[:15]]
        return kids[0] if kids else None
    pid = wait_for(child, 15, "a further instance")
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        argv = [a.decode() for a in f.read().split(b"\0")[:-1]]
    # Exactly one argument: the address as the URL parser writes it (host lower-cased, the
    # default port dropped).
    assert argv[1:] == [f"https://{C.PLATFORM_HOST}/__test/probe.html?instance=2"]
    assert os.path.realpath(argv[0]) == os.path.realpath(program.binary)
    wait_for(lambda: x11.windows_of(program.env, pid), 30, "the further instance's window")
    standin.wait_requests("/__test/probe.html")
    program.assert_running()
