"""A network namespace of one test's own, inside the sandbox, for servers that must really die.

The shared stand-in serves every test on 443, so a test cannot kill it. `PrivateNet` makes a
second, empty network namespace (loopback up with 127.0.0.1 and 127.0.0.2, as the sandbox's):
the test starts its own servers there and runs the program there too, so the platform host
(still resolved to 127.0.0.1 through the sandbox's hosts file) reaches only those servers. The
program meets the rest of its session through unix sockets in the file system, which a network
namespace does not separate: the session bus (a unix:path address), the keyring behind it and
the X server (clients fall back from its abstract socket to /tmp/.X11-unix by themselves).

`enter` is what a child runs before exec (Popen's preexec_fn) to join the namespace; the child
of the program (WebKit's processes) inherit it.
"""
import ctypes
import os
import select
import signal
import subprocess

from .lifecycle import StartStop

CLONE_NEWNET = 0x40000000
START_TIMEOUT = 15.0
SETUP = ("ip link set lo up && ip addr add 127.0.0.2/8 dev lo && echo ready && "
         "exec sleep 3600")

_libc = ctypes.CDLL(None, use_errno=True)  # loaded here: a forked child must not dlopen


def read_line(proc, timeout, what):
    ready, _, _ = select.select([proc.stdout], [], [], timeout)
    line = proc.stdout.readline().strip() if ready else ""
    if not line:
        raise RuntimeError(f"{what} did not start")
    return line


class PrivateNet(StartStop):
    """Call start(), then popen()/enter for whatever runs inside, then stop()."""

    def __init__(self):
        self.holder = None
        self.fd = None
        self.procs = []

    def start(self):
        # The namespace lives as long as this holder; its set-up is done before "ready".
        self.holder = subprocess.Popen(["unshare", "--net", "sh", "-c", SETUP],
                                       stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                       text=True)
        if read_line(self.holder, START_TIMEOUT, "the network namespace") != "ready":
            raise RuntimeError("the network namespace could not be set up")
        self.fd = os.open(f"/proc/{self.holder.pid}/ns/net", os.O_RDONLY | os.O_CLOEXEC)

    def enter(self):
        """Joins the namespace; for Popen's preexec_fn (runs in the child before exec)."""
        if _libc.setns(self.fd, CLONE_NEWNET) != 0:
            raise OSError(ctypes.get_errno(), "setns")

    def popen(self, args, **kwargs):
        """A process inside the namespace, stopped with the namespace."""
        proc = subprocess.Popen(args, preexec_fn=self.enter, **kwargs)
        self.procs.append(proc)
        return proc

    def stop(self):
        for proc in [*self.procs, *([self.holder] if self.holder else [])]:
            if proc.poll() is None:
                proc.send_signal(signal.SIGKILL)
            proc.wait()
        self.procs, self.holder = [], None
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None
