"""The program under test, started in a session, and what can be seen of it from outside."""
import os
import signal
import subprocess
import time

from . import inspector, x11
from .standin import wait_for


def environ_of(pid):
    """The starting environment of a process, as a dict (bytes decoded leniently)."""
    with open(f"/proc/{pid}/environ", "rb") as f:
        items = [e for e in f.read().split(b"\0") if e]
    env = {}
    for item in items:
        k, _, v = item.partition(b"=")
        env[k.decode(errors="replace")] = v.decode(errors="replace")
    return env


def process_table():
    """{pid: (ppid, comm)} of every live process of our PID namespace."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        comm = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        if fields[0] != "Z":
            table[int(entry)] = (int(fields[1]), comm)
    return table


class Program:
    def __init__(self, binary, session, args=(), env=None, inspector_server=False, name="vantle",
                 enter=None):
        """env: extra variables; a value of None removes the variable. enter: run in the child
        before exec (a PrivateNet's enter runs the program in that network namespace)."""
        self.binary, self.session, self.args = binary, session, list(args)
        self.enter = enter
        self.env = dict(session.env)
        for k, v in (env or {}).items():
            if v is None:
                self.env.pop(k, None)
            else:
                self.env[k] = v
        self.inspector_port = None
        if inspector_server:
            self.inspector_port = inspector.free_port()
            self.env["WEBKIT_INSPECTOR_HTTP_SERVER"] = f"127.0.0.1:{self.inspector_port}"
        self.log_path = session.path("logs", f"{name}-{time.monotonic_ns()}.log")
        self.proc = None

    def start(self):
        with open(self.log_path, "w") as log:
            self.proc = subprocess.Popen([self.binary, *self.args], env=self.env,
                                         stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                         preexec_fn=self.enter)
        return self

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def log(self):
        try:
            with open(self.log_path, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def assert_running(self):
        assert self.running(), f"the program ended (status {self.proc.returncode}):\n{self.log()}"

    # --- windows -----------------------------------------------------------------------------------
    def window(self, timeout=30.0):
        """The program's one mapped top-level window (waits for it)."""
        def probe():
            self.assert_running()
            return x11.windows_of(self.env, self.pid)
        found = wait_for(probe, timeout, "the program's window")
        assert len(found) == 1, f"expected one window, found {found}"
        return found[0]

    def window_props(self, window, *names):
        return x11.properties(self.env, window, *names)

    # --- child processes -------------------------------------------------------------------------
    def descendants(self):
        """[(pid, comm)] of every live process below the program."""
        table = process_table()
        found, frontier = [], {self.pid}
        while frontier:
            children = [(p, c) for p, (pp, c) in table.items() if pp in frontier]
            found += children
            frontier = {p for p, _ in children}
        return found

    def webkit_children(self, names=("WebKitWebProces", "WebKitNetworkPr"), timeout=30.0):
        """[(pid, comm)] of the children with those names (comm is cut at 15 bytes), once at
        least one of each name runs."""
        def probe():
            self.assert_running()
            kids = [(p, c) for p, c in self.descendants() if c in names]
            return kids if {c for _, c in kids} == set(names) else None
        return wait_for(probe, timeout, f"WebKit child processes {names}")

    # --- pages, through WebKit's remote inspector --------------------------------------------------
    def pages(self):
        assert self.inspector_port, "start the program with inspector_server=True"
        return inspector.targets(self.inspector_port)

    def wait_page(self, predicate, timeout=30.0, what="a page"):
        """The first inspectable page (name, url, ws) for which predicate(url) holds."""
        def probe():
            self.assert_running()
            return next((t for t in self.pages() if predicate(t[1])), None)
        return wait_for(probe, timeout, what)

    def inspect(self, page):
        return inspector.Inspector(self.inspector_port, page[2])

    # --- end -------------------------------------------------------------------------------------
    def stop(self):
        """Ends the program (it does not end by itself); returns its exit status."""
        if self.proc is None:
            return None
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        return self.proc.returncode
