"""The two WebKit defaults: set to "1" in-process only where absent, seen by WebKit's children
(which inherit the program's environment as it is when WebKit starts them)."""
import pytest

from harness.program import environ_of

DMABUF = "WEBKIT_DISABLE_DMABUF_RENDERER"
COMPOSITING = "WEBKIT_DISABLE_COMPOSITING_MODE"


# preset (None: absent), expected in the children
CASES = [
    pytest.param({DMABUF: None, COMPOSITING: None}, {DMABUF: "1", COMPOSITING: "1"}, id="both-absent"),
    pytest.param({DMABUF: "", COMPOSITING: None}, {DMABUF: "", COMPOSITING: "1"}, id="dmabuf-empty"),
    pytest.param({DMABUF: None, COMPOSITING: "0"}, {DMABUF: "1", COMPOSITING: "0"}, id="compositing-0"),
]


@pytest.mark.parametrize("preset,expected", CASES)
def test_webkit_defaults_reach_the_web_and_network_processes(vantle, standin, preset, expected):
    program = vantle(env=preset)
    standin.wait_report("panel")
    own = environ_of(program.pid)
    for name, value in preset.items():  # the program started with exactly the preset
        assert own.get(name) == value
    children = program.webkit_children()
    for pid, comm in children:
        env = environ_of(pid)
        assert {name: env.get(name) for name in expected} == expected, comm
    program.assert_running()
