"""The self-update in the real program: a platform page downloads an installer from the stand-in,
streams it to the shell in base64 chunks (page `update.html`) and asks for the install.

The installers are small scripts that record how they were started (arguments, the file's mode,
where their output goes) as one JSON line in a log of the session, then linger, so that a test
can see them outlive the program. `xdg-open` is such a recorder too, first on the program's PATH.
The program gets a TMPDIR of the test, so its update directory lies in the session.
"""
import json
import os
import re
import time

import pytest

from harness import constants as C
from harness.page_api import invoke
from harness.script_watch import ScriptWatch
from harness.standin import wait_for

UPDATE_PAGE = f"{C.PLATFORM_ORIGIN}/__test/update.html"
FILES = "/__test/files/"
CHUNK = 100  # bytes per chunk; not a multiple of 3, so every chunk but the last ends in "="
EXIT_DELAY = 0.9

RECORDER = """#!/usr/bin/python3
# A stand-in installer of the update tests. Not ASCII, so that the bytes must arrive intact: \u0648\u0646\u062a\u0644 \u00ff
import json, os, sys, time
with open({log!r}, "a") as f:
    f.write(json.dumps({{
        "argv": sys.argv[1:],
        "mode": os.stat(sys.argv[1] if sys.argv[1:] else sys.argv[0]).st_mode & 0o777,
        "stdout": os.readlink("/proc/self/fd/1"),
        "stderr": os.readlink("/proc/self/fd/2"),
        "pid": os.getpid(),
    }}) + "\\n")
time.sleep(60)
"""
PROGRESS_TEXT = re.compile(r"^\(function \(\) \{ const fn = window\['[^']*'\]; fn && fn\("
                           r"\{event: 'lumvo://update-progress', payload: (?P<payload>.*)\}, "
                           r"\[[0-9,]*\]\) \}\)\(\)$", re.S)


class Update:
    """The program on the update page, with a TMPDIR and a PATH directory of the test."""

    def __init__(self, vantle, session, standin):
        self.session, self.standin = session, standin
        self.tmp = session.path("tmp")
        self.bin = session.path("update-bin")
        os.makedirs(self.tmp)
        os.makedirs(self.bin)
        self.log = session.path("installers.jsonl")
        self.write_recorder(os.path.join(self.bin, "xdg-open"))
        self.program = vantle(UPDATE_PAGE, inspector_server=True, env={
            "TMPDIR": self.tmp, "PATH": self.bin + ":" + session.env["PATH"]})
        standin.wait_report("update-listening")
        self.page = self.program.wait_page(lambda url: url == UPDATE_PAGE, what="the update page")
        # A watch of the scripts the page parses; one inspector connection per page.
        self.insp = ScriptWatch(self.program.inspector_port, self.page[2])

    @property
    def dir(self):
        return os.path.join(self.tmp, "lumvo-update")

    def recorder(self):
        return RECORDER.format(log=self.log)

    def write_recorder(self, path):
        with open(path, "w") as f:
            f.write(self.recorder())
        os.chmod(path, 0o755)

    def stream(self, filename, body, announce=True):
        """Serves body and lets the page stream it as filename; the page's answers."""
        self.standin.config(FILES + filename, status=200, body=body,
                            content_type="application/octet-stream")
        self.insp.evaluate(
            f"window.__streamed = undefined; window.streamUpdate({json.dumps(FILES + filename)}, "
            f"{json.dumps(filename)}, {CHUNK}, {json.dumps(announce)}).then("
            "v => window.__streamed = ['ok', v], e => window.__streamed = ['err', String(e)]); 1")
        kind, value = wait_for(lambda: self.insp.evaluate("window.__streamed"), 30, "the stream")
        assert kind == "ok", value
        return value

    def runs(self):
        try:
            with open(self.log) as f:
                return [json.loads(line) for line in f if line.endswith("\n")]
        except FileNotFoundError:
            return []


@pytest.fixture
def update(vantle, session, standin):
    u = Update(vantle, session, standin)
    with u.insp:
        yield u


def expected_progress(size, announce):
    total = size if announce else 0
    events = []
    for received in [min(at + CHUNK, size) for at in range(0, size, CHUNK)]:
        percent = -1 if not total else min(100, int(received * 100 / total + 0.5))
        events.append({"received": received, "total": total, "percent": percent})
    return events


def test_an_appimage_reaches_both_windows_progress_runs_and_outlives_the_program(update):
    program, insp = update.program, update.insp
    assert invoke(insp, "lumvo_open_window", {"url": f"{UPDATE_PAGE}?further=1",
                                              "label": "lumvo-krosk-x"}) == ["ok", None]
    update.standin.wait_report("update-listening", where=lambda r: "further" in r["href"])
    further = program.inspect(program.wait_page(lambda url: "further=1" in url))
    body = update.recorder()
    size = len(body.encode())
    assert size > 5 * CHUNK

    with further:
        insp.start()
        answers = update.stream("Lumvo-2.0.AppImage", body)
        path = os.path.join(update.dir, "Lumvo-2.0.AppImage")
        assert answers["begin"] == path
        events = expected_progress(size, announce=True)
        assert answers["chunks"] == [e["received"] for e in events]
        # Every page that listens hears every chunk, in order; the payload is compact JSON.
        assert insp.evaluate("window.updateProgress") == events
        wait_for(lambda: further.evaluate("window.updateProgress") == events, 10,
                 "the further window's events")
        payloads = [m["payload"] for m in map(PROGRESS_TEXT.match, insp.sources()) if m]
        assert payloads == [json.dumps(e, separators=(",", ":")) for e in events]

    with open(path, "rb") as f:
        assert f.read() == body.encode()
    assert os.stat(update.dir).st_mode & 0o777 == 0o700

    asked = time.monotonic()
    assert invoke(insp, "lumvo_update_install") == ["ok", path]
    run = wait_for(update.runs, 10, "the installer to run")[0]
    assert run["argv"] == [] and run["mode"] == 0o755, run
    assert run["stdout"] == run["stderr"] == "/dev/null", run
    # The program ends by itself with 0 once the delay is over, not at once.
    time.sleep(max(0.0, asked + EXIT_DELAY / 2 - time.monotonic()))
    program.assert_running()
    assert program.proc.wait(15) == 0, program.log()
    assert time.monotonic() - asked >= EXIT_DELAY
    # The installer is not the program's to end.
    os.kill(run["pid"], 0)


def test_a_setup_program_cannot_start_without_execute_permission_and_the_program_stays(update):
    answers = update.stream("Setup.exe", "MZ not really a setup program")
    path = os.path.join(update.dir, "Setup.exe")
    assert answers["begin"] == path
    assert os.stat(path).st_mode & 0o111 == 0
    assert invoke(update.insp, "lumvo_update_install") == [
        "err", "Failed to start installer: Permission denied"]
    time.sleep(EXIT_DELAY * 2)
    update.program.assert_running()
    assert update.runs() == []


def test_a_deb_without_a_total_goes_to_the_desktop_opener(update):
    answers = update.stream("lumvo.deb", update.recorder(), announce=False)
    path = os.path.join(update.dir, "lumvo.deb")
    size = answers["size"]
    assert update.insp.evaluate("window.updateProgress") == expected_progress(size, announce=False)
    assert invoke(update.insp, "lumvo_update_install") == ["ok", path]
    run = wait_for(update.runs, 10, "xdg-open to run")[0]
    assert run["argv"] == [path], run
    assert run["stdout"] == run["stderr"] == "/dev/null", run
    assert update.program.proc.wait(15) == 0, update.program.log()


def test_an_update_directory_that_others_could_change_is_refused(update):
    def begin():
        return invoke(update.insp, "lumvo_update_begin", {"filename": "lumvo.deb"})

    elsewhere = update.session.path("elsewhere")
    os.makedirs(elsewhere, mode=0o700)

    def link():
        os.symlink(elsewhere, update.dir)

    def foreign():
        os.mkdir(update.dir, 0o700)
        os.chown(update.dir, 65534, 65534)

    def open_to_all():
        os.mkdir(update.dir)
        os.chmod(update.dir, 0o777)

    cases = [(link, "is a symbolic link"), (open_to_all, "is open to other users")]
    if os.geteuid() == 0:
        cases.append((foreign, "is owned by another user"))
    for make, why in cases:
        make()
        assert begin() == ["err", f"the update directory {update.dir} {why}"], why
        if os.path.islink(update.dir):
            os.unlink(update.dir)
        else:
            os.rmdir(update.dir)
    assert os.listdir(elsewhere) == []
    # Once it is gone, the program makes it again, private.
    assert begin() == ["ok", os.path.join(update.dir, "lumvo.deb")]
    assert os.stat(update.dir).st_mode & 0o777 == 0o700
    update.program.assert_running()
