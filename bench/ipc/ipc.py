#!/usr/bin/env python3
"""Channel benchmark: a page's command round trips in the program against a bare custom scheme.

    ipc.py --program BUILD/src/main/lumvo-vantle --floor BUILD/bench/ipc/bench_ipc_floor
           [--launches 4] [--rounds 5]

Runs inside the end-to-end sandbox (tests/e2e/sandbox -- ...; bench/run does that). The page
ipc_bench.html is served by the stand-in on the platform host (through a switch of its control
API, so nothing is copied into the stand-in's folder) and measures, in the page:
  sequential    calls one after another, per second;
  concurrent    batches of 32 calls at once (Promise.all), calls per second;
  reply N       N bytes back for a tiny call;
  json N        a JSON success reply of N bytes that the page parses (path parts up, joined back);
  echo N        N bytes sent and about N bytes back;
  emit N        N bytes sent, and handed back by a script the native side evaluates in the page
                (in the program: an event to a listener of the page).
In the program (?mode=shell) through window.__SHELL__.core.invoke over the ipc scheme; in the
floor (?mode=floor, bench_ipc_floor) through fetch to a custom scheme that answers at once without
reading the request (and for emit evaluates a prebuilt script first). Each launch is a fresh session; launches of the two alternate, and the
figures are medians over every round of every launch.
"""
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from page_bench import Standin, alternate, arguments, parse, run_page  # noqa: E402

PAGE_PATH = "/__bench/ipc.html"
RUN_TIMEOUT = 600.0
MIB = 1 << 20

NO_LARGE_REPLY = {
    "reply": "the page made no image to read back (see the page's report)",
    "json": "plugin:path|join did not join the parts (see the page's notes below)",
}


def run_once(binary, mode, args, standin):
    return run_page(binary, standin, os.path.join(HERE, "ipc_bench.html"), PAGE_PATH, "ipc-bench",
                    {"mode": mode, "rounds": args.rounds, "sequential": args.sequential,
                     "batches": args.batches}, RUN_TIMEOUT)


def merged(results):
    """{measurement: [figures of every round of every launch]}"""
    out = {}
    for r in results:
        for k, v in r.items():
            if isinstance(v, list) and k != "notes":
                out.setdefault(k, []).extend(v)
    return out


def fmt(value, unit):
    if value is None:
        return "-"
    return f"{value:,.0f} {unit}" if unit == "calls/s" else f"{value:.1f} {unit}"


def rows_of(shell, floor):
    """[label, program, floor, ratio] rows, and notes on rows the program cannot fill."""
    spec = [("sequential round trips", "sequential_per_s", "calls/s"),
            ("32 concurrent calls", "concurrent32_per_s", "calls/s"),
            ("bare fetch to the scheme (GET, no command)", "bare_sequential_per_s", "calls/s"),
            ("sequential, floor reads the body", "read_sequential_per_s", "calls/s")]
    for n in (MIB, 16 * MIB):
        size = f"{n // MIB} MiB"
        spec += [(f"reply {size} (bytes)", f"reply_{n}_ms", "ms"),
                 (f"reply {size} (JSON)", f"json_{n}_ms", "ms"),
                 (f"echo {size} (up and back)", f"echo_{n}_ms", "ms"),
                 (f"emit {size} (up, back by script)", f"emit_{n}_ms", "ms")]
    rows, notes = [], []
    for label, key, unit in spec:
        s = statistics.median(shell[key]) if shell.get(key) else None
        f = statistics.median(floor[key]) if floor.get(key) else None
        ratio = "-"
        if s is not None and f is not None:
            ratio = f"{(s / f if unit == 'calls/s' else f / s):.2f}"
        rows.append([label, fmt(s, unit), fmt(f, unit), ratio])
        kind = key.split("_")[0]
        if s is None and kind in NO_LARGE_REPLY:
            notes.append(f"{label}: lumvo-vantle not measured: {NO_LARGE_REPLY[kind]}")
    return rows, notes


def report(shell, floor, fallbacks, args, load):
    print(f"\nChannel from a page, {args.launches} launches × {args.rounds} rounds each (medians; "
          f"load average {load[0]:.1f} before, {load[1]:.1f} after)\n")
    rows, notes = rows_of(shell, floor)
    header = ["measurement", "lumvo-vantle", "floor", "vs floor"]
    widths = [max(len(r[i]) for r in [header, *rows]) for i in range(4)]
    for r in [header, ["-" * w for w in widths], *rows]:
        print("  ".join(c.ljust(w) if j == 0 else c.rjust(w) for j, (c, w) in
                        enumerate(zip(r, widths))))
    print("""
  vs floor: the program's rate over the floor's, or for times the floor's time over the
  program's; the target is at least 0.80.
  sequential, concurrent: lumvo-vantle invokes plugin:event|unlisten for an id never handed out
  (a whole dispatch, no effect); the floor POSTs {} and reads the JSON null.
  bare fetch: a GET that the scheme answers at once (the program's ipc scheme with its 405),
  without the page API or a dispatch. floor reads the body: the floor's handler reads the
  request's body (the program's call text) before it answers.
  reply (bytes): a tiny call and N bytes back as an ArrayBuffer. lumvo-vantle: plugin:image|rgba
  of an image made beforehand; the floor answers N bytes of application/octet-stream.
  reply (JSON): a JSON success reply of N bytes, parsed by the page. lumvo-vantle:
  plugin:path|join of parts of 4,095 characters that join to that string; the floor is sent the
  same call text and answers a JSON string of N bytes without reading it.
  echo: the text is sent and as many bytes come back. lumvo-vantle: plugin:event|unlisten with the
  text as eventId, whose argument error quotes it whole; the floor answers without reading it.
  emit: the text is sent and handed back by a script that the native side evaluates in the page.
  lumvo-vantle: plugin:event|emit to a listener of the page; the floor evaluates a prebuilt script.""")
    for n in notes:
        print("  " + n)
    if fallbacks:
        print(f"  WARNING: the page API fell back to script messages {fallbacks} time(s)")
    print("\nRound by round:")
    for name, data in (("lumvo-vantle", shell), ("floor", floor)):
        for k, v in data.items():
            print(f"  {name:<12} {k:<22} " + ", ".join(f"{x:.1f}" for x in v))


def main(argv):
    ap = arguments(__doc__, launches=4, rounds=5)
    ap.add_argument("--sequential", type=int, default=1000, help="calls per round")
    ap.add_argument("--batches", type=int, default=50, help="batches of 32 per round")
    args = parse(ap, argv)
    standin = Standin()
    load_before = os.getloadavg()[0]
    results = {"shell": [], "floor": []}
    for launch, mode, binary in alternate(args.launches, args.program, args.floor):
        value = run_once(binary, mode, args, standin)
        results[mode].append(value)
        seq = statistics.median(value["sequential_per_s"])
        print(f"launch {launch + 1} {mode:<5} sequential {seq:,.0f} calls/s", flush=True)
    fallbacks = sum(r.get("fallbacks", 0) for r in results["shell"])
    for note in sorted({n for r in results["shell"] for n in r.get("notes", [])}):
        print(f"page note: {note}")
    report(merged(results["shell"]), merged(results["floor"]), fallbacks, args,
           (load_before, os.getloadavg()[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
