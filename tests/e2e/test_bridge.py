"""The window bridge in the real program: the speech protocol answered through the real speech
commands, and the launcher scope guard with its two brakes.

Speech runs against recording stand-ins of the speech client and of `which`, first on the
program's PATH: each appends its arguments as one JSON line to a log in the session directory
(the `which` recorder then runs the real one, which finds the recording client or not). The page
`speech.html` watches the protocol from a panel's side (pongs, their target origins, the commands
invoked through the page API); the tests drive it through WebKit's remote inspector.
"""
import json
import os
import time

from harness import constants as C
from harness.standin import wait_for

SPEECH_PAGE = f"{C.PLATFORM_ORIGIN}/__test/speech.html"
FRAME_PAGE = "/__test/speech_frame.html?text="
PANEL = C.DEFAULT_PANEL_URL
LAUNCHER = f"{C.PLATFORM_ORIGIN}/"
QUIET = 1.5  # seconds in which something that must not happen would have happened

RECORDER = """#!/usr/bin/python3
import json, os, sys
with open({log!r}, "a") as f:
    f.write(json.dumps(sys.argv[1:]) + "\\n")
{then}
"""


class SpeechTools:
    """Recording `which` (always) and `spd-say` (when asked) in a directory of their own, put
    in front of the session's PATH, or alone on it without the system's directories (whose own
    spd-say must then not be found)."""

    def __init__(self, session, spd_say=True, system_path=True):
        self.dir = session.path("speech-bin")
        os.makedirs(self.dir)
        self.path = self.dir + (":" + session.env["PATH"] if system_path else "")
        self.logs = {name: session.path(f"{name}.jsonl") for name in ("which", "spd-say")}
        self._write("which", 'os.execv("/usr/bin/which", ["which", *sys.argv[1:]])')
        if spd_say:
            self._write("spd-say", "")

    def _write(self, name, then):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write(RECORDER.format(log=self.logs[name], then=then))
        os.chmod(path, 0o755)

    def runs(self, name):
        try:
            with open(self.logs[name]) as f:
                # A line still being written has no line feed yet.
                return [json.loads(line) for line in f if line.endswith("\n")]
        except FileNotFoundError:
            return []


def speech_page(vantle, standin, tools):
    """Starts the program on the speech page; returns (program, inspector of the page)."""
    program = vantle(SPEECH_PAGE, env={"PATH": tools.path}, inspector_server=True)
    standin.wait_report("speech")
    page = program.wait_page(lambda url: url == SPEECH_PAGE, what="the speech page")
    return program, program.inspect(page)


def seen(insp):
    return insp.evaluate("window.speechSeen")


def tts(insp, message):
    insp.evaluate(f"tts({json.dumps(message)}); 1")


def wait_seen(insp, probe, what, timeout=15):
    return wait_for(lambda: (lambda s: s if probe(s) else None)(seen(insp)), timeout, what)


# --- speech ------------------------------------------------------------------------------------

def test_ping_gets_one_pong_and_a_later_ping_needs_no_second_probe(vantle, standin, session):
    tools = SpeechTools(session)
    program, insp = speech_page(vantle, standin, tools)
    with insp:
        tts(insp, {"type": "lumvo.tts.ping"})
        wait_seen(insp, lambda s: s["pongs"], "a pong")
        time.sleep(QUIET)
        first = seen(insp)
        assert first["pongs"] == [C.PLATFORM_ORIGIN]
        assert first["pongTargets"] == [C.PLATFORM_ORIGIN]
        assert first["commands"] == ["tts_available"]
        assert tools.runs("which") == [["spd-say"]]

        tts(insp, {"type": "lumvo.tts.ping"})
        second = wait_seen(insp, lambda s: len(s["pongs"]) == 2, "a second pong")
        assert second["commands"] == ["tts_available"]
        assert tools.runs("which") == [["spd-say"]]
    assert tools.runs("spd-say") == []
    program.assert_running()


def test_no_pong_without_the_speech_client(vantle, standin, session):
    tools = SpeechTools(session, spd_say=False, system_path=False)
    program, insp = speech_page(vantle, standin, tools)
    with insp:
        tts(insp, {"type": "lumvo.tts.ping"})
        wait_for(lambda: tools.runs("which"), 15, "the speech client to be looked up")
        tts(insp, {"type": "lumvo.tts.ping"})
        tts(insp, {"type": "lumvo.tts.speak", "text": "nobody hears this"})
        time.sleep(QUIET)
        after = seen(insp)
    assert after["pongs"] == [] and after["pongTargets"] == []
    assert after["commands"] == ["tts_available"]
    assert tools.runs("which") == [["spd-say"]]
    program.assert_running()


def test_speak_and_stop_reach_the_speech_client(vantle, standin, session):
    tools = SpeechTools(session)
    program, insp = speech_page(vantle, standin, tools)
    with insp:
        tts(insp, {"type": "lumvo.tts.stop"})  # before any probe: nothing
        tts(insp, {"type": "lumvo.tts.ping"})
        wait_seen(insp, lambda s: s["pongs"], "a pong")
        assert tools.runs("spd-say") == []

        # One message at a time: the speaking client is not waited for, so its record could
        # otherwise come after the next message's "-C".
        # 500 characters: the bridge passes the first 400 UTF-16 units, trimmed.
        tts(insp, {"type": "lumvo.tts.speak", "text": "  " + "a" * 498})
        wait_for(lambda: len(tools.runs("spd-say")) == 2, 15, "the first speak runs")
        tts(insp, {"type": "lumvo.tts.speak", "text": "-r 50 hello", "lang": "en_US", "rate": 2})
        wait_for(lambda: len(tools.runs("spd-say")) == 4, 15, "the second speak runs")
        tts(insp, {"type": "lumvo.tts.stop"})
        wait_for(lambda: len(tools.runs("spd-say")) == 5, 15, "the stop run")
    assert tools.runs("spd-say") == [
        ["-C"], ["-r", "0", "-l", "fa", "--", "a" * 398],
        ["-C"], ["-r", "100", "-l", "en", "--", "-r 50 hello"],
        ["-C"],
    ]
    program.assert_running()


def test_speak_from_a_foreign_frame_is_ignored_and_from_a_platform_subdomain_handled(
        vantle, standin, session):
    tools = SpeechTools(session)
    program, insp = speech_page(vantle, standin, tools)
    foreign, sub = f"https://{C.FOREIGN_HOST}", f"https://{C.DEEP_HOST}"
    with insp:
        tts(insp, {"type": "lumvo.tts.ping"})
        wait_seen(insp, lambda s: s["pongs"], "a pong")
        # A frame's "frame.sent" comes after its speak message, which the bridge has seen by then.
        insp.evaluate(f"addFrame({json.dumps(foreign + FRAME_PAGE + 'from-foreign')}); 1")
        wait_seen(insp, lambda s: s["frames"] == [foreign], "the foreign frame's messages")
        insp.evaluate(f"addFrame({json.dumps(sub + FRAME_PAGE + 'from-subdomain')}); 1")
        wait_for(lambda: any("from-subdomain" in run for run in tools.runs("spd-say")), 15,
                 "speech from the subdomain frame")
        after = seen(insp)
    assert after["frames"] == [foreign, sub]
    assert after["commands"] == ["tts_available", "tts_speak"]
    assert not any("from-foreign" in run for run in tools.runs("spd-say"))
    program.assert_running()


# --- launcher scope guard ----------------------------------------------------------------------

def panel_hrefs(standin):
    return [r["value"]["href"] for r in standin.reports("panel")]


def go(program, predicate, address):
    """Sends the page for which predicate(url) holds to address."""
    page = program.wait_page(predicate, what="the page to navigate from")
    with program.inspect(page) as insp:
        insp.evaluate(f"location.href = {json.dumps(address)}; 1")


def stays(program, standin, address, panels):
    """The window is on address and no further panel document has come."""
    page = program.wait_page(lambda url: url == address, what=address)
    time.sleep(QUIET)
    assert len(standin.reports("panel")) == panels
    assert any(url == address for _, url, _ in program.pages())
    return page


def test_launcher_landings_bounce_back_three_times_within_15_seconds(vantle, standin):
    program = vantle(PANEL, inspector_server=True)
    standin.wait_report("panel")
    start = time.monotonic()
    for bounce in range(1, 4):
        go(program, lambda url: url == PANEL, "/")
        wait_for(lambda: len(standin.reports("panel")) == bounce + 1, 15, f"bounce {bounce}")
    go(program, lambda url: url == PANEL, "/")
    page = stays(program, standin, LAUNCHER, 4)
    assert time.monotonic() - start < 15
    assert panel_hrefs(standin) == [PANEL] * 4
    with program.inspect(page) as insp:
        stored = json.loads(insp.evaluate("sessionStorage.getItem('lumvo.scope.bounce')"))
    assert stored["n"] == 3


def test_unreadable_bounce_count_falls_back_to_the_lvb_parameter(vantle, standin):
    program = vantle(PANEL, inspector_server=True)
    standin.wait_report("panel")
    page = program.wait_page(lambda url: url == PANEL, what="the panel")
    with program.inspect(page) as insp:
        insp.evaluate("sessionStorage.setItem('lumvo.scope.bounce', 'not json'); location.href = '/'; 1")
    wait_for(lambda: len(standin.reports("panel")) == 2, 15, "the first bounce")
    go(program, lambda url: url == PANEL + "&lvb=1", "/?lvb=1")
    wait_for(lambda: len(standin.reports("panel")) == 3, 15, "the second bounce")
    go(program, lambda url: url == PANEL + "&lvb=2", "/?lvb=2")
    stays(program, standin, LAUNCHER + "?lvb=2", 3)
    assert panel_hrefs(standin) == [PANEL, PANEL + "&lvb=1", PANEL + "&lvb=2"]
