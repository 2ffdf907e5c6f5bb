#!/usr/bin/env python3
"""Start-up benchmark: cold start to the panel page's load event, and memory once it has loaded.

    startup.py --program BUILD/src/main/lumvo-vantle --minimal BUILD/bench/startup/bench_minimal_window
               [--runs 7] [--settle 1.0] [--only vantle,vantle-record,...] [--trace]
               [--json FILE]

Runs inside the end-to-end sandbox (tests/e2e/sandbox -- ...; bench/run does that). The
contenders load the stand-in's panel page, in interleaved rounds, each run in a fresh session
(new HOME and XDG folders, Xvfb, openbox, session bus):
  lumvo-vantle    the program, with no argument (its built-in start address is that page);
  lumvo-vantle with a stored record
                  the same, with a shared sign-in record stored in the run's keyring first, so
                  that the start-up hand-off runs (lock, refresh, ticket against the stand-in)
                  and the window's first load is the hand-off address that redirects to the page;
  minimal window  bench_minimal_window: a WebKitGTK window that loads the page and does nothing else;
  minimal window, again
                  the same once more in each round: its ratio to the minimal window is the run's
                  noise, as the two do the same;
  MiniBrowser     WebKitGTK's own browser;
  Chromium --app  Debian's Chromium, trusting the test CA through an NSS database in its HOME.

Start: from just before the process is started to the moment the stand-in receives the page's
"panel-load" report, which the page posts from its window `load` event; the same end point for
all four. Memory, sampled --settle seconds after that report, over every process the contender
started (its process tree, plus anything that left the tree: all of them carry a marker
variable): PSS from /proc/PID/smaps_rollup summed, and "PSS alone", the processes' resident
pages counted once (from /proc/PID/pagemap), which is that sum with nothing else running. PSS
shares a page among all processes on the machine that map it, so it falls whenever other WebKit
programs run at the same time; PSS alone does not. The first round warms the file cache and is
not counted: "cold" means a new process and an empty profile, not an empty page cache.

--trace adds strace runs of the program and the minimal window and prints when their start-up
steps happen, as seen from outside (connection to X, the manifest thread, WebKit's child
processes, the page's request and reports). Nothing in the program is built for it.
"""
import argparse
import array
import os
import re
import secrets
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from harness import constants as C  # noqa: E402
from harness import x11  # noqa: E402
from harness.program import Program, process_table  # noqa: E402
from harness.session import Session, processes_with  # noqa: E402
from harness.signin import SESSION, store_record  # noqa: E402
from harness.standin import Standin, wait_for  # noqa: E402

sys.path.insert(0, os.path.dirname(HERE))
from page_bench import JsonLines, write_json  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
CHROMIUM = "/usr/lib/chromium/chromium"  # the browser itself, without Debian's wrapper script
WEBKIT_DEFAULTS = {"WEBKIT_DISABLE_DMABUF_RENDERER": "1", "WEBKIT_DISABLE_COMPOSITING_MODE": "1"}
RUN_MARK = "LUMVO_BENCH_RUN"  # carried by every process a contender starts
LOAD_TIMEOUT = 60.0
CA_NICKNAME = "lumvo-e2e-ca"


class Contender:
    def __init__(self, key, label, available, argv, env=None, prepare=None, verify=None):
        self.key, self.label = key, label
        self.available = available  # None, or the reason it cannot run
        self.argv, self.env, self.prepare = argv, env or {}, prepare
        self.verify = verify  # verify(requests of the run): raises when the run missed its point


def chromium_prepare(session, contender_env):
    """An NSS database in the run's HOME that trusts the test CA (Chromium's own trust store)."""
    db = os.path.join(session.env["HOME"], ".pki", "nssdb")
    os.makedirs(db)
    run = lambda *a: subprocess.run(["certutil", "-d", "sql:" + db, *a], check=True,  # noqa: E731
                                    capture_output=True, env=session.env)
    run("-N", "--empty-password")
    run("-A", "-t", "C,,", "-n", CA_NICKNAME, "-i", os.environ[C.ENV_CA])


def store_signin_record(session, contender_env):
    """A shared sign-in record in the run's keyring, as a signed-in shell leaves it. The stand-in
    renews any refresh token it has not revoked, so a made-up one serves."""
    store_record(session.env, "rt_bench_" + secrets.token_urlsafe(24))


def handoff_ran(requests):
    if not any(r.get("path") == SESSION for r in requests):
        raise RuntimeError("the start-up hand-off did not run: no request for " + SESSION)


def chromium_argv(session):
    argv = [CHROMIUM, f"--app={C.DEFAULT_PANEL_URL}", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-gpu", "--window-size=1280,800", "--start-maximized",
            "--user-data-dir=" + os.path.join(session.env["HOME"], "chromium-profile")]
    if os.geteuid() == 0:
        argv.append("--no-sandbox")
    return argv


def contenders(args):
    def missing(path, how):
        return None if os.access(path, os.X_OK) else f"{path} not found ({how})"
    url = C.DEFAULT_PANEL_URL
    chromium_missing = missing(CHROMIUM, "apt-get install chromium")
    if not chromium_missing and not shutil.which("certutil"):
        chromium_missing = "certutil not found (apt-get install libnss3-tools)"
    return [
        Contender("vantle", "lumvo-vantle", missing(args.program, "build target lumvo-vantle"),
                  lambda s: [args.program]),
        Contender("vantle-record", "lumvo-vantle with a stored record",
                  missing(args.program, "build target lumvo-vantle"), lambda s: [args.program],
                  prepare=store_signin_record, verify=handoff_ran),
        Contender("minimal", "minimal window", missing(args.minimal,
                                                       "build target bench_minimal_window"),
                  lambda s: [args.minimal, url]),
        # The floor once more in each round: its ratio to the floor is the noise of the run.
        Contender("minimal-again", "minimal window, again (noise)",
                  missing(args.minimal, "build target bench_minimal_window"),
                  lambda s: [args.minimal, url]),
        # The same two WebKit variables as the other two WebKit contenders, so that all three
        # draw the same way under Xvfb.
        Contender("minibrowser", "MiniBrowser",
                  missing(MINIBROWSER, "Debian package libwebkit2gtk-4.1-0 ships it"),
                  lambda s: [MINIBROWSER, url], env=WEBKIT_DEFAULTS),
        Contender("chromium", "Chromium --app", chromium_missing, chromium_argv,
                  prepare=chromium_prepare),
    ]


# --- what one run measures ------------------------------------------------------------------------

def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            m = re.search(r"^Pss:\s+(\d+) kB", f.read(), re.M)
        return int(m.group(1)) if m else 0
    except OSError:
        return 0


PFN_MASK = (1 << 55) - 1
PAGE_PRESENT = 1 << 63


def resident_frames(pid):
    """The physical page frames that pid has resident (from /proc/PID/pagemap; needs root)."""
    page = os.sysconf("SC_PAGE_SIZE")
    ranges, start, end = [], 0, 0
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                m = re.match(r"([0-9a-f]+)-([0-9a-f]+) ", line)
                if m:
                    start, end = int(m.group(1), 16), int(m.group(2), 16)
                elif line.startswith("Rss:") and int(line.split()[1]) > 0:
                    ranges.append((start, end))
        frames = set()
        with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
            for start, end in ranges:
                pagemap.seek(start // page * 8)
                entries = array.array("Q")
                entries.frombytes(pagemap.read((end - start) // page * 8))
                frames.update(e & PFN_MASK for e in entries if e & PAGE_PRESENT)
        return frames
    except OSError:
        return set()


def alone_kib(frame_sets):
    """Resident memory of processes with each page counted once: the sum of their PSS as it
    would be with nothing else running. PSS itself splits a page among every process on the
    machine that maps it, so it drops while other WebKit programs run (as they do here)."""
    frames = set().union(*frame_sets)
    frames.discard(0)  # a zero frame number means the kernel hid it
    return len(frames) * os.sysconf("SC_PAGE_SIZE") // 1024


def cpu_ms(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) * 1000.0 / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError):
        return 0.0


def processes_of(root, mark):
    """{pid: comm} of root, its live descendants and every process carrying the run's marker."""
    table = process_table()
    found, frontier = {root}, {root}
    while frontier:
        frontier = {p for p, (pp, _) in table.items() if pp in frontier} - found
        found |= frontier
    found |= set(processes_with(RUN_MARK, mark))
    return {p: table[p][1] for p in found if p in table}


def run_once(contender, args, standin):
    mark = secrets.token_hex(6)
    with Session(wm=True) as session:
        env = {**contender.env, RUN_MARK: mark}
        if contender.prepare:
            contender.prepare(session, env)
        argv = contender.argv(session)
        standin.reset()
        reports = JsonLines(os.environ[C.ENV_REPORTS])
        requests = JsonLines(os.environ[C.ENV_REQUESTS])
        program = Program(argv[0], session, argv[1:], env=env, name=contender.key)
        t0 = time.time()
        program.start()

        def loaded():
            if not program.running():
                raise RuntimeError(f"{contender.label} ended early:\n{program.log()}")
            return next((r for r in reports.poll() if r.get("name") == "panel-load"), None)
        try:
            load = wait_for(loaded, LOAD_TIMEOUT, f"{contender.label} to load the panel page")
            first_script = next(r for r in reports.entries if r.get("name") == "panel")
            nav = next(r for r in requests.poll() if r.get("path") == C.PANEL_PATH)
            if contender.verify:
                contender.verify(requests.entries)
            time.sleep(args.settle)
            procs = processes_of(program.pid, mark)
            pss = {p: pss_kib(p) for p in procs}
            frames = {p: resident_frames(p) for p in procs}
            sample = {"start": load["time"] - t0, "nav": nav["time"] - t0,
                      "script": first_script["time"] - t0, "pss": sum(pss.values()),
                      "alone": alone_kib(frames.values()), "count": len(procs), "by_comm": {}}
            for comm in set(procs.values()):
                mine = [p for p, c in procs.items() if c == comm]
                sample["by_comm"][comm] = (alone_kib(frames[p] for p in mine),
                                           sum(cpu_ms(p) for p in mine))
            windows = [w for p in procs for w in x11.windows_of(session.env, p)]
            sample["window"] = x11.geometry(session.env, windows[0]) if windows else None
            return sample
        finally:
            program.stop()


# --- the outside view of the start-up steps (--trace) ---------------------------------------------

TRACED = "execve,clone,clone3,connect,exit,exit_group"


def trace_once(contender, args, standin):
    """Times (s from the start) of the steps strace and the stand-in can see."""
    with Session(wm=True) as session:
        out = session.path("strace.txt")
        argv = ["strace", "-f", "--seccomp-bpf", "-ttt", "-e", "trace=" + TRACED, "-o", out,
                *contender.argv(session)]
        standin.reset()
        reports = JsonLines(os.environ[C.ENV_REPORTS])
        requests = JsonLines(os.environ[C.ENV_REQUESTS])
        program = Program(argv[0], session, argv[1:], env=contender.env, name="trace")
        program.start()
        try:
            load = wait_for(lambda: next((r for r in reports.poll()
                                          if r.get("name") == "panel-load"), None),
                            LOAD_TIMEOUT, f"{contender.label} to load the panel page")
        finally:
            program.stop()
        with open(out) as f:
            lines = f.read().splitlines()
    steps, t0, main_pid, early_threads = {}, None, None, set()
    for line in lines:
        m = re.match(r"(\d+)\s+(\d+\.\d+) (.*)", line)
        if not m:
            continue
        pid, t, call = int(m.group(1)), float(m.group(2)), m.group(3)
        if t0 is None and call.startswith("execve("):
            t0, main_pid = t, pid

        def note(name):
            steps.setdefault(name, t - t0)
        x_connected = "connected to X (gtk_init)" in steps
        if call.startswith("connect(") and "X11-unix" in call:
            note("connected to X (gtk_init)")
        elif call.startswith("connect(") and "/runtime/bus" in call:
            note("connected to the session bus")
        elif pid == main_pid and call.startswith("clone3(") and "CLONE_THREAD" in call:
            note("first thread started")
            r = re.search(r"= (\d+)$", call)
            if r and not x_connected:
                early_threads.add(int(r.group(1)))
        elif call.startswith("exit(") and pid in early_threads and not x_connected:
            # The program's only thread that ends before GTK starts is the manifest thread.
            note("a thread ended before gtk_init (the manifest)")
        elif call.startswith("execve(") and "WebKitNetworkProcess" in call:
            note("network process started")
        elif call.startswith("execve(") and "WebKitWebProcess" in call:
            note("web process started")
    base = t0 or 0.0
    steps["page request reached the stand-in"] = \
        next(r["time"] for r in requests.poll() if r.get("path") == C.PANEL_PATH) - base
    steps["first page script ran (report received)"] = \
        next(r["time"] for r in reports.entries if r.get("name") == "panel") - base
    steps["load event (report received)"] = load["time"] - base
    return steps


# --- output ---------------------------------------------------------------------------------------

def ms(seconds):
    return f"{seconds * 1000:.0f} ms"


def mib(kib):
    return f"{kib / 1024:.1f} MiB"


def table(rows, header):
    widths = [max(len(str(r[i])) for r in [header, *rows]) for i in range(len(header))]
    line = lambda r: "  ".join(str(c).ljust(w) if i == 0 else str(c).rjust(w)  # noqa: E731
                               for i, (c, w) in enumerate(zip(r, widths)))
    print(line(header))
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print(line(r))


def report(results, skipped, args):
    fields = ("start", "nav", "script", "pss", "alone", "count")
    med = {k: {f: statistics.median(s[f] for s in v) for f in fields}
           for k, v in results.items() if v}
    floor = med.get("minimal")
    print(f"\nStart-up to the panel page's load event, {args.runs} interleaved runs each "
          f"(medians; memory sampled {args.settle:g} s after load)\n")
    ratio = lambda key, f: f"{paired(results, key, 'minimal', f):.2f}" if floor else "-"  # noqa: E731
    rows = []
    for key, label in LABELS.items():
        if key in skipped:
            rows.append([label, "skipped", "", "", "", "", "", "", "", ""])
            continue
        m = med[key]
        rows.append([label, ms(m["start"]), ratio(key, "start"), mib(m["pss"]), ratio(key, "pss"),
                     mib(m["alone"]), ratio(key, "alone"), f"{m['count']:.0f}", ms(m["nav"]),
                     ms(m["script"])])
    table(rows, ["contender", "start", "× floor", "PSS", "× floor", "PSS alone", "× floor",
                 "procs", "page request", "first script"])
    for key, reason in skipped.items():
        print(f"  {LABELS[key]} skipped: {reason}")
    print("""
  start, page request, first script: from process start to the stand-in receiving the load
  report, the page's GET and the page's first-script report.
  PSS: summed over the processes; PSS alone: their resident pages counted once (the PSS sum
  they would have with nothing else running; PSS falls while other programs share the pages).
  The floor is the minimal window; × floor is the median over rounds of the ratio of the two
  runs of the same round (started seconds apart), not the ratio of the medians.""")
    if "vantle" in med and "vantle-record" in med:
        plain, signed = med["vantle"], med["vantle-record"]
        print(f"  start-up hand-off (lumvo-vantle with a stored record − lumvo-vantle): "
              f"{ms(signed['start'] - plain['start'])} to the load event, "
              f"{ms(signed['nav'] - plain['nav'])} to the page request")
    print("  target: lumvo-vantle start and memory each at most 1.05 × the minimal window")
    if "vantle" in med and floor:
        ok = lambda r: "met" if r <= 1.05 else "NOT met"  # noqa: E731
        r = {f: paired(results, "vantle", "minimal", f) for f in ("start", "pss", "alone")}
        print(f"  start {r['start']:.2f} × ({ok(r['start'])}), PSS {r['pss']:.2f} × "
              f"({ok(r['pss'])}), PSS alone {r['alone']:.2f} × ({ok(r['alone'])})")
    print("\nRun by run (start ms / PSS MiB / PSS alone MiB):")
    for key, samples in results.items():
        runs = ", ".join(f"{s['start'] * 1000:.0f}/{s['pss'] / 1024:.0f}/{s['alone'] / 1024:.0f}"
                         for s in samples)
        print(f"  {LABELS[key]:<{LABEL_WIDTH[0]}} {runs}")
    print("\nBy process name, medians of PSS alone and of CPU time used until the sample:")
    for key, samples in results.items():
        comms = sorted({c for s in samples for c in s["by_comm"]})
        parts = []
        for c in comms:
            pss = statistics.median(s["by_comm"].get(c, (0, 0))[0] for s in samples)
            cpu = statistics.median(s["by_comm"].get(c, (0, 0))[1] for s in samples)
            parts.append(f"{c} {mib(pss)} {cpu:.0f} ms CPU")
        window = samples[0]["window"]
        size = f"{window[0]}x{window[1]}" if window else "?"
        print(f"  {LABELS[key]:<{LABEL_WIDTH[0]}} window {size}; " + "; ".join(parts))


def paired(results, key, other, field):
    """The median over rounds of key's figure over other's in the same round: contenders of a
    round run one after the other, so each pair shares the machine's load of the moment."""
    return statistics.median(a[field] / b[field] for a, b in zip(results[key], results[other]))


def medians_of(results, skipped, args):
    """The medians and round-by-round figures of every contender that ran, for the summary
    table (bench/summary.py)."""
    fields = ("start", "nav", "pss", "alone")
    return {"benchmark": "startup", "runs": args.runs, "settle": args.settle,
            "skipped": skipped,
            "contenders": {k: {"label": LABELS[k],
                               **{f: statistics.median(s[f] for s in v) for f in fields},
                               "rounds": {f: [s[f] for s in v] for f in fields}}
                           for k, v in results.items() if v}}


LABELS = {}
LABEL_WIDTH = [15]  # of the longest label that runs


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--program", required=True, help="the lumvo-vantle binary")
    ap.add_argument("--minimal", required=True, help="the bench_minimal_window binary")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--warmup", type=int, default=1, help="uncounted rounds first")
    ap.add_argument("--settle", type=float, default=1.0, help="seconds from load to the sample")
    ap.add_argument("--only", help="comma-separated contender keys (vantle,minimal,...)")
    ap.add_argument("--trace", action="store_true", help="also trace the steps of a start")
    ap.add_argument("--trace-runs", type=int, default=3)
    ap.add_argument("--json", help="also write the medians to this file, as JSON")
    args = ap.parse_args(argv)
    if os.environ.get(C.ENV_INSIDE) != "1":
        sys.exit("startup.py runs inside the sandbox: tests/e2e/sandbox -- " + " ".join(sys.argv))
    standin = Standin()
    all_contenders = contenders(args)
    if args.only:
        keep = set(args.only.split(","))
        all_contenders = [c for c in all_contenders if c.key in keep]
    LABELS.update({c.key: c.label for c in all_contenders})
    LABEL_WIDTH[0] = max(len(label) for label in LABELS.values())
    skipped = {c.key: c.available for c in all_contenders if c.available}
    active = [c for c in all_contenders if not c.available]
    results = {c.key: [] for c in active}
    for round_no in range(args.warmup + args.runs):
        shift = round_no % len(active)
        for c in active[shift:] + active[:shift]:
            sample = run_once(c, args, standin)
            if round_no >= args.warmup:
                results[c.key].append(sample)
            print(f"round {round_no + 1 - args.warmup:>2} {c.label:<{LABEL_WIDTH[0]}} "
                  f"{ms(sample['start']):>8} {mib(sample['pss']):>10}"
                  f"{'  (warm-up)' if round_no < args.warmup else ''}", flush=True)
    report(results, skipped, args)
    write_json(args.json, medians_of(results, skipped, args))
    if args.trace:
        print(f"\nSteps seen from outside, medians of {args.trace_runs} strace runs each (from "
              "exec; strace slows\nprocess and thread creation a little):\n")
        keys = [c for c in active if c.key in ("vantle", "minimal")]
        traced = {c.key: [] for c in keys}
        for _ in range(args.trace_runs):
            for c in keys:
                traced[c.key].append(trace_once(c, args, standin))
        names = list(dict.fromkeys(n for runs in traced.values() for t in runs for n in t))

        def step(key, name):
            times = [t[name] for t in traced[key] if name in t]
            return f"{statistics.median(times) * 1000:.0f} ms" if times else "-"
        table([[n, *(step(k, n) for k in traced)] for n in names],
              ["step", *(LABELS[k] for k in traced)])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
