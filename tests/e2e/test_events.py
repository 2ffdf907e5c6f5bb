"""The native event registry in the real program, across windows: emit_to reaches only the window
it names, the pages of the other windows hear that a window was destroyed, and a closed window's
listeners go with it, so that a new window under the same label hears nothing of them.

Pages listen and emit through the page API (`__SHELL__.event`), driven through WebKit's remote
inspector; what reached a page is what its handlers recorded, and, for the page that must hear
nothing, the delivery scripts the program evaluated in it (`harness/script_watch.py`)."""
import json

from harness import constants as C
from harness.page_api import invoke
from harness.script_watch import ScriptWatch
from harness.standin import wait_for

PROBE = f"{C.PLATFORM_ORIGIN}/__test/probe.html"
OK = ["ok", None]
TIMEOUT = 30


def listen(insp, *events):
    """Listens to each event in the inspected page; each handler appends [event, payload] to
    window.__e2e_got. Returns once every listen has been answered."""
    insp.evaluate("window.__e2e_got = window.__e2e_got || []; window.__e2e_listening = 0; 1")
    for event in events:
        insp.evaluate(f"window.__SHELL__.event.listen({json.dumps(event)}, e => "
                      "window.__e2e_got.push([e.event, e.payload]))"
                      ".then(() => window.__e2e_listening += 1); 1")
    wait_for(lambda: insp.evaluate("window.__e2e_listening") == len(events), TIMEOUT,
             f"listening to {events}")


def got(insp, event):
    return [payload for name, payload in insp.evaluate("window.__e2e_got") if name == event]


def wait_got(insp, event, payload):
    """The payloads of `event` that reached the page, once `payload` is among them."""
    return wait_for(lambda: payload in got(insp, event) and got(insp, event), TIMEOUT,
                    f"{event} {payload!r} to arrive")


def call(insp, expression):
    """Runs a page-API call that answers a promise; waits for it to settle: ["ok", value] or
    ["err", text]."""
    insp.evaluate(f"window.__e2e_call = undefined; ({expression}).then("
                  "v => window.__e2e_call = ['ok', v === undefined ? null : v], "
                  "e => window.__e2e_call = ['err', String(e)]); 1")
    return wait_for(lambda: insp.evaluate("window.__e2e_call"), TIMEOUT, expression)


def open_probe(program, insp, label, query):
    assert invoke(insp, "lumvo_open_window", {"url": f"{PROBE}?{query}", "label": label}) == OK
    return program.wait_page(lambda u: f"probe.html?{query}" in u, what=f"the window {label}")


def test_emit_to_the_closed_window_and_its_listeners(vantle, standin):
    program = vantle(inspector_server=True)
    panel = program.wait_page(lambda u: C.PANEL_PATH in u, what="the panel")
    with program.inspect(panel) as main:
        a_page = open_probe(program, main, "lumvo-krosk-a", "w=a")
        b_page = open_probe(program, main, "lumvo-krosk-b", "w=b")
        with program.inspect(a_page) as a, program.inspect(b_page) as b:
            for insp in (main, a, b):
                listen(insp, "e2e-x", "shell://destroyed")

            # Aimed at one window by label (text and object targets), then at every window.
            # Each window's deliveries run in order, so once the last emit has arrived
            # anywhere, a targeted one that went astray would have arrived before it.
            assert call(main, 'window.__SHELL__.event.emitTo("lumvo-krosk-a", "e2e-x", "to-a")') \
                == OK
            assert call(main, 'window.__SHELL__.event.emitTo({kind: "Window", label: '
                              '"lumvo-krosk-b"}, "e2e-x", "to-b")') == OK
            assert call(main, 'window.__SHELL__.event.emit("e2e-x", "all")') == OK
            assert wait_got(a, "e2e-x", "all") == ["to-a", "all"]
            assert wait_got(b, "e2e-x", "all") == ["to-b", "all"]
            assert wait_got(main, "e2e-x", "all") == ["all"]

            # The window closes from its own page; the other pages hear of it once.
            # Later than the inspector's answer, which a closed page could no longer send.
            a.evaluate('setTimeout(() => window.__SHELL__.core.invoke("lumvo_window_ctl", '
                       '{op: "close"}).catch(() => {}), 100); 1')
            destroyed = {"label": "lumvo-krosk-a"}
            assert wait_got(main, "shell://destroyed", destroyed) == [destroyed]
            assert wait_got(b, "shell://destroyed", destroyed) == [destroyed]
        wait_for(lambda: not any("probe.html?w=a" in t[1] for t in program.pages()), TIMEOUT,
                 "the closed window's page to go")

        # A new window under the closed one's label: the old page's listeners are gone with
        # it, so nothing of "e2e-x" is delivered to the new page, which listens to another name.
        again = open_probe(program, main, "lumvo-krosk-a", "w=again")
        with ScriptWatch(program.inspector_port, again[2]).start() as watch:
            listen(watch, "e2e-y")
            assert call(main, 'window.__SHELL__.event.emit("e2e-x", "after")') == OK
            assert call(main, 'window.__SHELL__.event.emit("e2e-y", "sync")') == OK
            wait_got(watch, "e2e-y", "sync")
            assert got(watch, "e2e-x") == []
            assert [event for event, _ in watch.deliveries()] == ["e2e-y"]
        assert wait_got(main, "e2e-x", "after") == ["all", "after"]
    program.assert_running()
