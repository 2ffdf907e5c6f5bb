"""Per-test isolation: a fresh HOME and XDG tree, a private session bus with an unlocked
gnome-keyring, Xvfb on a display of its own and, on request, openbox as window manager.

    with Session(x=True, wm=True) as s:
        subprocess.run(cmd, env=s.env)

Every process started under the session carries LUMVO_E2E_SESSION=<token> in its environment;
stop() ends whatever still carries it (the program's WebKit children, a keyring daemon).
"""
import os
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from . import constants as C
from .lifecycle import StartStop

HERE = os.path.dirname(os.path.abspath(__file__))
KEYRING_PASSWORD = "lumvo-e2e"
SCREEN = "1600x1000x24"
FIRST_DISPLAY = 90
START_TIMEOUT = 20.0

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{servicedir}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

# Runs under dbus-run-session: unlocks the keyring, reports the bus, holds it until stdin closes.
BUS_AGENT = r"""
import os, subprocess, sys
pw = sys.argv[1]
subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input=pw.encode(),
               stdout=subprocess.DEVNULL, check=True)
subprocess.run(["gnome-keyring-daemon", "--start", "--components=secrets"],
               stdout=subprocess.DEVNULL, check=True)
subprocess.run(["gdbus", "wait", "--session", "--timeout", "10", "org.freedesktop.secrets"], check=True)
print("BUS " + os.environ["DBUS_SESSION_BUS_ADDRESS"], flush=True)
sys.stdin.read()
"""

BUS_ONLY_AGENT = r"""
import os, sys
print("BUS " + os.environ["DBUS_SESSION_BUS_ADDRESS"], flush=True)
sys.stdin.read()
"""

# Variables of the caller's desktop (and of the program) that must not leak into a session.
DROPPED = ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY",
           "XDG_SESSION_TYPE", "XDG_SESSION_ID", "XDG_CURRENT_DESKTOP", "GNOME_KEYRING_CONTROL",
           "SSH_AUTH_SOCK", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG",
           # the program's own configuration: a test sets what it means to test
           "LUMVO_SHARED_SIGNIN", "LUMVO_SIGNIN_DIR", "WEBKIT_DISABLE_DMABUF_RENDERER",
           "WEBKIT_DISABLE_COMPOSITING_MODE", "WEBKIT_INSPECTOR_HTTP_SERVER")


def _read_line(proc, timeout, what):
    import select
    ready, _, _ = select.select([proc.stdout], [], [], timeout)
    if not ready:
        raise RuntimeError(f"{what} did not start within {timeout} s")
    line = proc.stdout.readline()
    if not line:
        raise RuntimeError(f"{what} ended before it was ready (exit {proc.wait()})")
    return line.strip()


def find_free_display():
    n = FIRST_DISPLAY
    while os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
        n += 1
    return n


def processes_with(name, value):
    """PIDs of live processes whose environment holds name=value (our own /proc namespace)."""
    needle = f"{name}={value}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if needle in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue
    return found


class Session(StartStop):
    def __init__(self, x=True, wm=False, keyring=True, bus=True, root=None, keep=False,
                 screen=SCREEN):
        self.x, self.wm, self.keyring, self.bus, self.keep = x, wm or False, keyring, bus, keep
        self.screen = screen
        self.root = root or os.environ.get(C.ENV_WORKDIR) or tempfile.gettempdir()
        self.token = secrets.token_hex(8)
        self.dir = None
        self.env = None
        self.display = None
        self._procs = []
        self._agent = None

    # --- life cycle ----------------------------------------------------------------------------
    def start(self):
        self.dir = tempfile.mkdtemp(prefix="session-", dir=self.root)
        os.chmod(self.dir, 0o755)
        d = lambda *p: os.path.join(self.dir, *p)  # noqa: E731
        for sub in ("home", "xdg/config", "xdg/data", "xdg/cache", "empty-services", "logs"):
            os.makedirs(d(sub))
        os.makedirs(d("runtime"), mode=0o700)
        os.chmod(d("runtime"), 0o700)
        env = {k: v for k, v in os.environ.items() if k not in DROPPED}
        env.update({
            "HOME": d("home"), "XDG_RUNTIME_DIR": d("runtime"),
            "XDG_CONFIG_HOME": d("xdg/config"), "XDG_DATA_HOME": d("xdg/data"),
            "XDG_CACHE_HOME": d("xdg/cache"), "NO_AT_BRIDGE": "1",
            "GSETTINGS_BACKEND": "memory", C.ENV_SESSION: self.token,
            # No system bus either: geolocation then fails fast with POSITION_UNAVAILABLE
            # instead of asking whatever GeoClue the host's /run might offer.
            "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + d("no-system-bus"),
        })
        self.env = env
        if self.bus:
            self._start_bus()
        if self.x:
            self._start_x()
        if self.wm:
            self._start_wm()

    def _log(self, name):
        return open(os.path.join(self.dir, "logs", name), "w")

    def _start_bus(self):
        conf = os.path.join(self.dir, "bus.conf")
        with open(conf, "w") as f:
            f.write(BUS_CONFIG.format(socket=os.path.join(self.env["XDG_RUNTIME_DIR"], "bus"),
                                      servicedir=os.path.join(self.dir, "empty-services")))
        agent = BUS_AGENT if self.keyring else BUS_ONLY_AGENT
        # HOME and XDG are in env before dbus-run-session: the bus and its services inherit them.
        self._agent = subprocess.Popen(
            ["dbus-run-session", f"--config-file={conf}", "--",
             sys.executable, "-c", agent, KEYRING_PASSWORD],
            env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=self._log("bus.log"), text=True)
        line = _read_line(self._agent, START_TIMEOUT, "session bus")
        if not line.startswith("BUS "):
            raise RuntimeError("session bus agent said: " + line)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = line[4:]

    def _start_x(self):
        for _ in range(20):
            n = find_free_display()
            r, w = os.pipe()
            proc = subprocess.Popen(
                ["Xvfb", f":{n}", "-screen", "0", self.screen, "-nolisten", "tcp",
                 "-displayfd", str(w)],
                env=self.env, pass_fds=(w,), stdout=subprocess.DEVNULL,
                stderr=self._log(f"xvfb-{n}.log"))
            os.close(w)
            with os.fdopen(r) as pipe:
                got = pipe.readline().strip()  # written once the server accepts clients
            if got == str(n) and proc.poll() is None:
                self._procs.append(proc)
                self.display = f":{n}"
                self.env["DISPLAY"] = self.display
                return
            proc.kill()
            proc.wait()
        raise RuntimeError("no free X display found")

    def _start_wm(self):
        proc = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=self._log("openbox.log"))
        self._procs.append(proc)
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                 capture_output=True, text=True).stdout
            if "window id" in out:
                return
            if proc.poll() is not None:
                raise RuntimeError("openbox ended at start")
            time.sleep(0.05)
        raise RuntimeError("openbox did not take over the display")

    def stop(self):
        if self._agent:
            try:
                self._agent.stdin.close()
                self._agent.wait(5)
            except (OSError, subprocess.TimeoutExpired):
                self._agent.kill()
                self._agent.wait()
            self._agent = None
        for proc in reversed(self._procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self._procs = []
        self.kill_leftovers()
        if self.dir and not self.keep:
            shutil.rmtree(self.dir, ignore_errors=True)

    def kill_leftovers(self):
        """Ends processes of this session that nobody waits for (WebKit children, daemons)."""
        for pid in processes_with(C.ENV_SESSION, self.token):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    # --- helpers for callers ---------------------------------------------------------------------
    def path(self, *parts):
        return os.path.join(self.dir, *parts)
