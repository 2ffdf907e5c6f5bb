"""lumvo_open_window from the panel: the host rule, one window per label, the default title."""
import os

import pytest

from harness import constants as C
from harness import x11
from harness.page_api import invoke
from harness.standin import wait_for

PANEL = f"{C.PLATFORM_ORIGIN}/app/vantle?standalone=1&sv=1.0.0.13"
PROBE = f"{C.PLATFORM_ORIGIN}/__test/probe.html"
PLATFORM_NAME_FA = os.environ.get("LUMVO_E2E_PLATFORM_NAME_FA", "لیومو")


def call(insp, args):
    return invoke(insp, "lumvo_open_window", args)


@pytest.mark.parametrize("url,error", [
    ("https://foreign.example/x", "lumvo_open_window: foreign host refused"),
    (f"http://{C.PLATFORM_HOST}/x", "lumvo_open_window: foreign host refused"),
    ("not an address", "lumvo_open_window: bad address"),
])
def test_addresses_off_the_platform_host_are_refused(vantle, standin, url, error):
    program = vantle(PANEL, inspector_server=True)
    panel = program.wait_page(lambda u: "/app/vantle" in u)
    with program.inspect(panel) as insp:
        assert call(insp, {"url": url}) == ["err", error]
    assert len(x11.windows_of(program.env, program.pid)) == 1


def test_one_window_per_label_with_the_platform_name_as_title(vantle, standin):
    program = vantle(PANEL, inspector_server=True)
    panel = program.wait_page(lambda u: "/app/vantle" in u)
    with program.inspect(panel) as insp:
        assert call(insp, {"url": PROBE + "?w=1", "label": "lumvo krosk/1!"}) == ["ok", None]
        program.wait_page(lambda u: "probe.html?w=1" in u)
        # The same label, after its cleaning, raises that window instead of opening another.
        assert call(insp, {"url": PROBE + "?w=2", "label": "lumvokrosk1"}) == ["ok", None]
    windows = wait_for(lambda: len(x11.windows_of(program.env, program.pid)) == 2
                       and x11.windows_of(program.env, program.pid), 15, "two windows")
    assert len(windows) == 2
    assert not any("probe.html?w=2" in t[1] for t in program.pages())
    titles = {x11.quoted(program.window_props(w, "_NET_WM_NAME").get("_NET_WM_NAME")) for w in windows}
    assert PLATFORM_NAME_FA in titles
