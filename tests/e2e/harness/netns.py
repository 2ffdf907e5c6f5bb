"""The network sandbox: namespaces, loopback, name resolution, trusted CA, X socket dir, stand-in.

`enter_command` builds the command line that re-runs the sandbox inside fresh namespaces;
`Sandbox` is what runs inside them (as PID 1 of the new PID namespace) before the user's command.
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

from . import constants as C
from .certs import make_certificates

HERE = os.path.dirname(os.path.abspath(__file__))
E2E_DIR = os.path.dirname(HERE)
STANDIN = os.path.join(E2E_DIR, "standin", "server.py")
SYSTEM_CA_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
X11_SOCKET_DIR = "/tmp/.X11-unix"
READY_TIMEOUT = 15.0


def enter_command(inner_argv):
    """setpriv makes the namespace's holder die with us; unshare's --kill-child takes the rest."""
    cmd = ["setpriv", "--pdeathsig", "KILL", "unshare"]
    if os.geteuid() != 0:
        cmd += ["--user", "--map-root-user"]
    cmd += ["--net", "--mount", "--pid", "--fork", "--kill-child", "--propagation", "private"]
    return cmd + inner_argv


def run(*cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def bind_file(source, target):
    run("mount", "--bind", source, target)


class Sandbox:
    """Set-up inside the namespaces. Call start(), then env(), then stop()."""

    def __init__(self, keep=False):
        self.keep = keep
        self.workdir = None
        self.standin = None
        self.paths = {}

    def start(self):
        # Our own /proc, so that PIDs seen by the tests are those of this namespace.
        run("mount", "-t", "proc", "proc", "/proc")
        # GLib resolves with AI_ADDRCONFIG: with 127.0.0.1 alone glibc answers "no such name".
        run("ip", "link", "set", "lo", "up")
        run("ip", "addr", "add", "127.0.0.2/8", "dev", "lo")
        self.workdir = tempfile.mkdtemp(prefix="lumvo-e2e-")
        os.chmod(self.workdir, 0o755)
        self._name_resolution()
        self.paths = make_certificates(self.workdir)
        self._trust_ca()
        # A private socket dir, so that an Xvfb here cannot take over another server's socket.
        os.makedirs(X11_SOCKET_DIR, mode=0o1777, exist_ok=True)
        run("mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", X11_SOCKET_DIR)
        self._start_standin()

    def _name_resolution(self):
        hosts = os.path.join(self.workdir, "hosts")
        with open(hosts, "w") as f:
            f.write("127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n")
            f.write(f"{C.LOOPBACK}\t{' '.join(C.TEST_HOSTS)}\n")
        resolv = os.path.join(self.workdir, "resolv.conf")
        with open(resolv, "w") as f:
            f.write("nameserver 127.0.0.1\n")
        for path in (hosts, resolv):
            os.chmod(path, 0o644)
        bind_file(hosts, "/etc/hosts")
        bind_file(resolv, "/etc/resolv.conf")

    def _trust_ca(self):
        bundle = os.path.join(self.workdir, "ca-certificates.crt")
        shutil.copyfile(SYSTEM_CA_BUNDLE, bundle)
        with open(bundle, "a") as out, open(self.paths["ca.pem"]) as ca:
            out.write("\n" + ca.read())
        os.chmod(bundle, 0o644)
        bind_file(bundle, SYSTEM_CA_BUNDLE)

    def _start_standin(self):
        self.paths["standin.log"] = os.path.join(self.workdir, "standin.log")
        log = open(self.paths["standin.log"], "w")
        self.standin = subprocess.Popen(
            [sys.executable, STANDIN, "--workdir", self.workdir,
             "--cert", self.paths["server.pem"], "--key", self.paths["server.key"]],
            stdout=subprocess.PIPE, stderr=log, stdin=subprocess.DEVNULL, text=True)
        log.close()
        ready, _, _ = select.select([self.standin.stdout], [], [], READY_TIMEOUT)
        line = self.standin.stdout.readline() if ready else ""
        if line.strip() != "ready":
            raise RuntimeError("stand-in did not start; see " + self.paths["standin.log"] + ":\n"
                               + open(self.paths["standin.log"]).read())

    def env(self):
        env = dict(os.environ)
        env.update({
            C.ENV_INSIDE: "1",
            C.ENV_WORKDIR: self.workdir,
            C.ENV_CA: self.paths["ca.pem"],
            C.ENV_CONTROL: C.CONTROL_URL,
            C.ENV_REPORTS: os.path.join(self.workdir, "reports.jsonl"),
            C.ENV_REQUESTS: os.path.join(self.workdir, "requests.jsonl"),
            C.ENV_STANDIN_LOG: self.paths["standin.log"],
        })
        return env

    def stop(self):
        if self.standin and self.standin.poll() is None:
            self.standin.kill()
        if self.workdir and not self.keep:
            shutil.rmtree(self.workdir, ignore_errors=True)
        elif self.workdir:
            sys.stderr.write(f"sandbox: kept {self.workdir}\n")


def wait_for_main_child(pid):
    """As PID 1 we inherit every orphan: reap them all until the command itself has ended."""
    while True:
        try:
            got, status = os.wait()
        except ChildProcessError:
            return 1
        if got == pid:
            return os.waitstatus_to_exitcode(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status)


def reap_for(seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if os.waitpid(-1, os.WNOHANG) == (0, 0):
                time.sleep(0.02)
        except ChildProcessError:
            return
