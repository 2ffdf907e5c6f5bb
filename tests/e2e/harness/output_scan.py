"""Everything the program wrote in a whole pytest run, kept for one scan at its end.

`install(binary)` replaces `subprocess.Popen` (which `subprocess.run` uses too) with a subclass
that notices every start of the program and keeps hold of its standard output and standard
error:
- a regular file (the harness's log files): hard-linked into the run's scan folder at once, so
  the text survives the removal of the session folder and includes what is written later;
- PIPE: what `communicate()` hands back is saved there;
- DEVNULL: nothing to keep;
- anything else (inherited streams, a caller's own pipe): listed as unscanned, which the scan
  reports as a failure, since it could not see that output.
Further instances that the program starts write into the streams they inherit, so they are
covered by their parent's files.

A watcher thread finds every running instance of the binary (by /proc/PID/exe) and reads its
invoke key out of its memory: the key stands in the rendered IPC protocol script, the one text
of the form `const invokeKey = JSON.parse('"KEY"')`. An instance that ends before the watcher
has read it leaves no key; `summary()` says how many runs that was.

`add_secrets(values)` adds the tickets and tokens the stand-in issued; `scan()` returns every
(file, secret) pair where a secret (plain, percent-encoded or JSON-escaped) stands in the output.
"""
import os
import re
import stat
import subprocess
import tempfile
import threading
import time
import urllib.parse

Z85 = rb"0-9a-zA-Z.\-:+=^!/*?&<>()\[\]{}@%$#"
KEY_RE = re.compile(rb"const invokeKey = JSON\.parse\('\"([" + Z85 + rb"]{20})\"'\)")
MAX_REGION = 256 << 20
POLL = 0.3

_state = None


class _State:
    def __init__(self, binary, folder):
        self.binary = os.path.realpath(binary)
        self.folder = folder
        self.lock = threading.Lock()
        self.serial = 0
        self.runs = 0
        self.unscanned = []      # (args, stream name, what it was)
        self.secrets = set()
        self.open_files = []     # (name, descriptor) of outputs that could not be linked
        self.keys = {}           # (pid, start time) -> key or None
        self.next_try = {}       # (pid, start time) -> (monotonic time, back-off seconds)
        self.stop = threading.Event()
        self.watcher = threading.Thread(target=self._watch, name="output-scan", daemon=True)

    def next_name(self, what):
        with self.lock:
            self.serial += 1
            return os.path.join(self.folder, f"{self.serial:05d}-{what}")

    # --- invoke keys -----------------------------------------------------------------------------
    def _watch(self):
        while not self.stop.wait(POLL):
            self.sweep()

    def sweep(self):
        for pid in _instances(self.binary):
            ident = (pid, _start_time(pid))
            if ident[1] is None or self.keys.get(ident):
                continue
            when, wait = self.next_try.get(ident, (0.0, POLL))
            if time.monotonic() < when:
                continue
            # The key is rendered early in start-up; an instance without one (a headless mode)
            # is looked at less and less often.
            self.next_try[ident] = (time.monotonic() + wait, min(wait * 2, 5.0))
            key = _key_in_memory(pid, self.binary)
            with self.lock:
                self.keys[ident] = key


def _instances(binary):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) != os.getpid():
            try:
                if os.readlink(f"/proc/{entry}/exe") == binary:
                    found.append(int(entry))
            except OSError:
                continue
    return found


def _start_time(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[19]
    except (OSError, IndexError):
        return None


def _key_in_memory(pid, binary):
    """The invoke key in the process's writable memory, or None (not yet rendered, or gone)."""
    try:
        with open(f"/proc/{pid}/maps") as f:
            maps = f.read().splitlines()
        fd = os.open(f"/proc/{pid}/mem", os.O_RDONLY)
    except OSError:
        return None
    try:
        for line in maps:
            fields = line.split()
            start, end = (int(x, 16) for x in fields[0].split("-"))
            named = fields[5] if len(fields) > 5 else ""
            if not fields[1].startswith("rw") or end - start > MAX_REGION or \
                    (named and named not in ("[heap]", binary)):
                continue
            try:
                data = os.pread(fd, end - start, start)
            except OSError:
                continue
            m = KEY_RE.search(data)
            if m:
                return m.group(1).decode()
    finally:
        os.close(fd)
    return None


# --- the Popen hook --------------------------------------------------------------------------------

class _Popen(subprocess.Popen):
    def __init__(self, args, *rest, **kwargs):
        super().__init__(args, *rest, **kwargs)
        self._scan_pipe = False
        state = _state
        if state is None or not _is_program(args, kwargs.get("executable"), state.binary):
            return
        with state.lock:
            state.runs += 1
        kept = set()
        for name, target in (("stdout", kwargs.get("stdout")), ("stderr", kwargs.get("stderr"))):
            if target == subprocess.STDOUT and name == "stderr":
                continue  # joined to stdout, which is kept
            if target == subprocess.DEVNULL:
                continue
            if target == subprocess.PIPE:
                self._scan_pipe = True
                continue
            if not _keep_file(state, name, target, kept):
                state.unscanned.append((list(args) if not isinstance(args, str) else args,
                                        name, repr(target)))

    def communicate(self, *a, **kw):
        out, err = super().communicate(*a, **kw)
        if self._scan_pipe and _state is not None:
            for name, data in (("stdout", out), ("stderr", err)):
                if data:
                    with open(_state.next_name(f"pipe-{name}.log"), "wb") as f:
                        f.write(data if isinstance(data, bytes) else data.encode())
        return out, err


def _is_program(args, executable, binary):
    first = executable or (args if isinstance(args, (str, bytes)) else args[0])
    try:
        return os.path.realpath(os.fsdecode(first)) == binary
    except (TypeError, ValueError):
        return False


def _keep_file(state, name, target, kept):
    """Hard-links the regular file behind target into the scan folder (once, when both streams
    share it); False when it is none."""
    if target is None:
        return False
    try:
        fd = target if isinstance(target, int) else target.fileno()
        info = os.fstat(fd)
        if not stat.S_ISREG(info.st_mode):
            return False
        if (info.st_dev, info.st_ino) in kept:
            return True
        kept.add((info.st_dev, info.st_ino))
        path = os.readlink(f"/proc/self/fd/{fd}")
        link = state.next_name(f"{name}-{os.path.basename(path)}")
        try:
            os.link(path, link)
        except OSError:
            # Another file system: keep a descriptor of our own, read at the end.
            state.open_files.append((link, os.open(path, os.O_RDONLY)))
        return True
    except (OSError, AttributeError, ValueError):
        return False


# --- the interface ---------------------------------------------------------------------------------

def install(binary, folder=None):
    global _state
    if _state is not None:
        return _state
    folder = folder or tempfile.mkdtemp(prefix="output-scan-",
                                        dir=os.environ.get("LUMVO_E2E_WORKDIR"))
    _state = _State(binary, folder)
    subprocess.Popen = _Popen
    _state.watcher.start()
    return _state


def add_secrets(values):
    if _state is not None:
        with _state.lock:
            _state.secrets.update(v for v in values if v)


def _texts():
    """[(name, bytes)] of every kept output."""
    found = []
    for name in sorted(os.listdir(_state.folder)):
        with open(os.path.join(_state.folder, name), "rb") as f:
            found.append((name, f.read()))
    for name, fd in _state.open_files:
        found.append((name, os.pread(fd, os.fstat(fd).st_size, 0)))
    return found


def _forms(secret):
    return {secret, urllib.parse.quote(secret, safe=""), secret.replace("/", "\\/")}


def scan():
    """(leaks [(file, which secret, kind)], unscanned runs, summary text)."""
    _state.stop.set()
    _state.watcher.join(5)
    keys = {k for k in _state.keys.values() if k}
    needles = [(form.encode(), "invoke key", key) for key in keys for form in _forms(key)]
    needles += [(form.encode(), "ticket or token", s) for s in _state.secrets for form in _forms(s)]
    leaks = sorted({(name, kind, secret) for name, text in _texts()
                    for needle, kind, secret in needles if needle in text})
    return leaks, list(_state.unscanned), summary()


def summary():
    texts = _texts()
    return (f"{_state.runs} runs of the program, {len(texts)} output files "
            f"({sum(len(t) for _, t in texts)} bytes), {sum(1 for k in _state.keys.values() if k)} "
            f"invoke keys of {len(_state.keys)} instances seen running, "
            f"{len(_state.secrets)} tickets and tokens")
