"""Start-up: start address, window title by locale, boot language, the main window itself."""
import os
import signal

import pytest

from harness import constants as C
from harness import x11
from harness.program import Program, process_table
from harness.session import Session, processes_with
from harness.standin import wait_for

PROBE = f"{C.PLATFORM_ORIGIN}/__test/probe.html"
PANEL_TARGET = f"{C.PANEL_PATH}?{C.PANEL_QUERY}"


def typed(value):
    return {"type": "string", "value": value}


def window_title(program, window):
    return x11.quoted(program.window_props(window, "_NET_WM_NAME").get("_NET_WM_NAME"))


# locale variables, expected window title, expected boot language
LOCALES = [
    pytest.param({}, C.TITLE, "", id="no-locale"),
    pytest.param({"LANG": "fa_IR.UTF-8"}, C.TITLE_FA, "fa", id="LANG=fa_IR"),
    pytest.param({"LANG": "C"}, C.TITLE, "", id="LANG=C"),
    # The title reads LC_ALL first (a "C." locale means English); the boot language passes over
    # its one-letter "c" and takes LANG's "fa".
    pytest.param({"LC_ALL": "C.UTF-8", "LANG": "fa_IR.UTF-8"}, C.TITLE, "fa", id="LC_ALL=C.UTF-8"),
    # LANGUAGE decides the title but never the boot language.
    pytest.param({"LANG": "en_US.UTF-8", "LANGUAGE": "fa:en"}, C.TITLE_FA, "en", id="LANGUAGE=fa"),
]


@pytest.mark.parametrize("locale,title,boot_lang", LOCALES)
def test_default_start_address_title_and_boot_language(vantle, standin, locale, title, boot_lang):
    program = vantle(env=locale)
    panel = standin.wait_report("panel")["value"]
    # The first script of the page already sees what the initialization script set.
    assert panel["href"] == C.DEFAULT_PANEL_URL
    assert panel["panelUrl"] == typed(C.DEFAULT_PANEL_URL)
    assert panel["bootLang"] == typed(boot_lang)
    loads = standin.requests(path=C.PANEL_PATH)
    assert [(r["host"], r["port"], r["target"]) for r in loads] == [
        (C.PLATFORM_HOST, C.HTTPS_PORT, PANEL_TARGET)]
    # Read after the page has loaded, so a page title taking over the window's would show.
    standin.wait_report("panel-load")
    assert window_title(program, program.window()) == title
    program.assert_running()


def test_main_window_maximized_with_minimum_size(vantle, standin, session, artifacts):
    program = vantle(env={"LANG": "fa_IR.UTF-8"})
    standin.wait_report("panel-load")
    window = program.window()
    maximized = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
    wait_for(lambda: maximized <= x11.net_wm_state(program.window_props(window, "_NET_WM_STATE")),
             15, "the window to be maximized")
    assert x11.min_size(program.window_props(window, "WM_NORMAL_HINTS")) == (480, 360)
    # Maximized on a 1600x1000 screen: larger than the normal size of 1280x800.
    width, height = x11.geometry(program.env, window)
    assert width > 1280 and height > 800, (width, height)
    shot = x11.screenshot(program.env, os.path.join(artifacts, "main-window.png"))
    assert os.path.getsize(shot) > 0
    program.assert_running()


# argument list, the address the probe page must see as its own
ACCEPTED = [
    pytest.param([PROBE + "?x=1"], PROBE + "?x=1", id="other-path"),
    pytest.param([f"https://{C.PLATFORM_HOST}:{C.HTTPS_ALT_PORT}/__test/probe.html?y=2#top"],
                 f"https://{C.PLATFORM_HOST}:{C.HTTPS_ALT_PORT}/__test/probe.html?y=2#top",
                 id="explicit-port-and-fragment"),
    pytest.param([PROBE, f"https://{C.FOREIGN_HOST}/"], PROBE, id="second-argument-ignored"),
]


@pytest.mark.parametrize("args,address", ACCEPTED)
def test_accepted_start_address_is_loaded(vantle, standin, args, address):
    program = vantle(*args)
    probe = standin.wait_report("probe")
    assert probe["host"] == C.PLATFORM_HOST
    assert probe["value"]["href"] == address
    assert probe["value"]["panelUrl"] == typed(args[0])
    assert standin.requests(path=C.PANEL_PATH) == []
    program.assert_running()


REJECTED = [
    pytest.param(f"http://{C.PLATFORM_HOST}/__test/probe.html", id="http"),
    pytest.param(f"https://{C.FOREIGN_HOST}/__test/probe.html", id="foreign-host"),
    pytest.param(f"https://{C.PRODUCT_HOST}/__test/probe.html", id="platform-subdomain"),
    pytest.param("www.lumvo.io/__test/probe.html", id="no-scheme"),
]


@pytest.mark.parametrize("arg", REJECTED)
def test_rejected_start_address_falls_back_to_the_panel(vantle, standin, arg):
    program = vantle(arg)
    panel = standin.wait_report("panel")["value"]
    assert panel["href"] == C.DEFAULT_PANEL_URL
    assert panel["panelUrl"] == typed(C.DEFAULT_PANEL_URL)
    assert standin.requests(path="/__test/probe.html") == []
    program.assert_running()


# Accepted by start-up (the comparison is made on the parsed form), but the raw text does not
# begin with "http": the window shows the built-in page, whose script still sees the raw text.
NOT_HTTP_PREFIX = [
    pytest.param(f"  {PROBE}?x=1  ", id="spaces-around"),
    pytest.param("HTTPS://WWW.LUMVO.IO/app/vantle", id="upper-case"),
]


@pytest.mark.parametrize("arg", NOT_HTTP_PREFIX)
def test_start_address_not_beginning_with_http_shows_built_in_page(vantle, standin, arg):
    program = vantle(arg, env={"LANG": "fa_IR.UTF-8"}, inspector_server=True)
    page = program.wait_page(lambda url: url.startswith("shell://localhost"), 30,
                             "the built-in page at shell://localhost")
    with program.inspect(page) as page_js:
        assert page_js.evaluate("window.__LV_PANEL_URL") == arg
        assert page_js.evaluate("window.__LV_BOOT_LANG") == "fa"
    assert [p[1] for p in program.pages()] == [page[1]]  # the main window, and only it
    assert standin.requests() == []  # nothing was asked of the platform
    assert x11.quoted(program.window_props(program.window(), "_NET_WM_NAME")
                      .get("_NET_WM_NAME")) == C.TITLE_FA
    program.assert_running()


def test_without_a_display_start_up_aborts_and_leaves_no_webkit_process(vantle_bin):
    # WebKit's network process is started before the display is opened: a start that fails
    # there must still end as a start-up failure and take that process with it.
    with Session(x=False) as session:
        program = Program(vantle_bin, session).start()
        try:
            assert program.proc.wait(timeout=30) == -signal.SIGABRT
        finally:
            program.stop()
        assert program.log() == "error while running lumvo desktop shell: cannot open the display\n"

        def webkit_left():
            table = process_table()
            return [table[p] for p in processes_with(C.ENV_SESSION, session.token)
                    if p in table and table[p][1].startswith("WebKit")]
        wait_for(lambda: not webkit_left(), 10, "WebKit's processes to end with the program")
