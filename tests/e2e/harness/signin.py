"""The shared sign-in as the rest of the desktop sees it.

- The record in the session's keyring, read and written with secret-tool: a second client of
  the Secret Service, so a test sees what any other shell of the user would see.
- The sign-in directory with its lock file and signed-out marker.
- The headless modes, run to completion with their output kept in the session's log folder.
- The program's "[lumvo-signin] " log lines, and what the stand-in saw of the sign-on API.
"""
import json
import os
import subprocess
import time
import urllib.parse

from . import constants as C
from .standin import wait_for

VAULT_SERVICE = os.environ.get("LUMVO_E2E_VAULT_SERVICE", "io.lumvo.desktop.signin")
RECORD_ATTRIBUTES = ("service", VAULT_SERVICE, "username", "shared", "target", "default")
LOCK_FILE = "device.lock"
MARKER_FILE = "signed-out-at"
USER_AGENT = "LumvoDesktop-Signin/0.1.0"
CLIENT_PANEL_ID = "wexa-desktop"

TICKET = "/api/sso/ticket"
CLIENT_SESSION = "/api/sso/client-session"
REFRESH = "/api/auth/refresh"
LOGOUT = "/api/auth/logout"
SESSION = "/api/sso/session"
SSO_PATHS = (TICKET, CLIENT_SESSION, REFRESH, LOGOUT, SESSION)

PREFIX = "[lumvo-signin] "
HANDOFF = "start: shared session \u2192 ticket hand-off"
ELSEWHERE = "signed out elsewhere: clearing this app's cookies and showing the sign-in wall"
CLEARS_HERE = "forget: this app clears its cookies now"
PANEL_TARGET = f"{C.PANEL_PATH}?{C.PANEL_QUERY}"


def own_signin(outcome):
    return f"start: own sign-in ({outcome})"


# --- the record -----------------------------------------------------------------------------------

def record_text(user_id, refresh_token, updated_at):
    """A record as the program writes it: compact JSON, members in field order."""
    return json.dumps({"v": 1, "user_id": user_id, "refresh_token": refresh_token,
                       "updated_at": updated_at}, separators=(",", ":"))


def read_secret(env):
    """The stored record's text, or None when the keyring holds none."""
    r = subprocess.run(["secret-tool", "lookup", *RECORD_ATTRIBUTES], env=env,
                       capture_output=True, text=True, timeout=20)
    return r.stdout if r.returncode == 0 else None


def read_record(env):
    text = read_secret(env)
    return None if text is None else json.loads(text)


def store_secret(env, text):
    """Stores any text as the record's secret; returns it."""
    subprocess.run(["secret-tool", "store", "--label=lumvo e2e", *RECORD_ATTRIBUTES], input=text,
                   env=env, check=True, capture_output=True, text=True, timeout=20)
    return text


def store_record(env, refresh_token, user_id="user-1", updated_at=1_000):
    """Stores a valid record as another shell would have; returns its text."""
    return store_secret(env, record_text(user_id, refresh_token, updated_at))


# --- the sign-in directory ------------------------------------------------------------------------

def signin_dir(env):
    """Where the program keeps its lock and marker for this environment."""
    if env.get("LUMVO_SIGNIN_DIR"):
        return env["LUMVO_SIGNIN_DIR"]
    base = env.get("XDG_RUNTIME_DIR") or env.get("TMPDIR") or "/tmp"
    digest = 0x84222325  # the low half of 64-bit FNV-1a over HOME's bytes
    for byte in env.get("HOME", "").encode():
        digest = ((digest ^ byte) * 0x1B3) & 0xFFFFFFFF
    return os.path.join(base, f"lumvo-signin-{digest:08x}")


def hold_lock(directory):
    """A fresh lock file, as a shell in the middle of a sign-in operation leaves it."""
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, LOCK_FILE)
    with open(path, "x") as f:
        f.write(f"{os.getpid()}\n")
    return path


def read_marker(directory):
    try:
        with open(os.path.join(directory, MARKER_FILE)) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return 0


def write_marker(directory, value):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, MARKER_FILE), "w") as f:
        f.write(f"{value}\n")


def now_ms():
    return time.time_ns() // 1_000_000


# --- the headless modes ---------------------------------------------------------------------------

class Headless:
    def __init__(self, returncode, out, err, seconds):
        self.returncode, self.out, self.err, self.seconds = returncode, out, err, seconds

    def __repr__(self):
        return (f"Headless(exit {self.returncode} after {self.seconds:.2f} s, "
                f"stdout {self.out!r}, stderr {self.err!r})")


def run_headless(binary, env, *args, log_dir, timeout=30.0):
    """Runs the program to its end; its output is also written to log_dir as headless-*.log."""
    t0 = time.monotonic()
    r = subprocess.run([binary, *args], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=timeout)
    seconds = time.monotonic() - t0
    with open(os.path.join(log_dir, f"headless-{time.monotonic_ns()}.log"), "wb") as f:
        f.write(r.stdout + r.stderr)
    return Headless(r.returncode, r.stdout.decode("utf-8", "replace"),
                    r.stderr.decode("utf-8", "replace"), seconds)


# --- the program's log ----------------------------------------------------------------------------

def log_text(program):
    try:
        with open(program.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except OSError:
        return ""


def signin_lines(program):
    """The program's sign-in log lines, without their prefix, in order."""
    return [line[len(PREFIX):] for line in log_text(program).splitlines()
            if line.startswith(PREFIX)]


def wait_line(program, message, timeout=30.0, count=1):
    """Waits until the sign-in line `message` was logged `count` times."""
    def probe():
        if signin_lines(program).count(message) >= count:
            return True
        program.assert_running()
        return False
    wait_for(probe, timeout, f"{PREFIX}{message!r} in the program's log")


# --- what the stand-in saw ------------------------------------------------------------------------

def last_seq(standin):
    """The stand-in's sequence number so far: requests and reports after it are newer."""
    return max((r["seq"] for r in [*standin.requests(), *standin.reports()]), default=0)


def requests_after(standin, seq, path=None):
    return [r for r in standin.requests(path) if r["seq"] > seq]


def sso_calls(standin, after=0):
    """Paths of the sign-on requests after `after`, in order."""
    return [r["path"] for r in requests_after(standin, after) if r["path"] in SSO_PATHS]


def header(request, name):
    return next((v for k, v in request["headers"] if k.lower() == name.lower()), None)


def session_target(ticket, next_path):
    """The hand-off address's path and query for a ticket and a return path."""
    quote = lambda text: urllib.parse.quote(text, safe="")  # noqa: E731
    return f"{SESSION}?ticket={quote(ticket)}&next={quote(next_path)}"


def wait_get(standin, target, after, timeout=30.0):
    """The first GET of `target` (path and query) that the stand-in saw after `after`."""
    return wait_for(lambda: next((r for r in requests_after(standin, after)
                                  if r["method"] == "GET" and r["target"] == target), None),
                    timeout, f"a GET of {target}")


def target_of(url):
    parts = urllib.parse.urlsplit(url)
    return parts.path + ("?" + parts.query if parts.query else "")
