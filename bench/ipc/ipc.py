#!/usr/bin/env python3
"""Channel benchmark: a page's command round trips in the program against a bare custom scheme.

    ipc.py --program BUILD/src/main/lumvo-vantle --floor BUILD/bench/ipc/bench_ipc_floor
           [--launches 3] [--rounds 7] [--json FILE]

Runs inside the end-to-end sandbox (tests/e2e/sandbox -- ...; bench/run does that). The page
ipc_bench.html is served by the stand-in on the platform host (through a switch of its control
API, so nothing is copied into the stand-in's folder) and measures, in the page:
  sequential    calls one after another, per second;
  concurrent    batches of 32 calls at once (Promise.all), calls per second;
  bare          GETs that the scheme answers at once, no command: the same work on both sides;
  reply N       N bytes back for a tiny call, read as an ArrayBuffer;
  json N        a JSON success reply of N bytes that the page parses (path parts up, joined back);
  echo N        N bytes sent and about N bytes of JSON back;
  emit N        N bytes sent, and handed back by a script the native side evaluates in the page
                (in the program: an event to a listener of the page).
In the program (?mode=shell) through window.__SHELL__.core.invoke over the ipc scheme; in the
floor (?mode=floor, bench_ipc_floor) through fetch to a custom scheme that answers at once without
reading the request (and for emit evaluates a prebuilt script first).

The program and the floor are open side by side, each in a fresh session, and take turns one
measurement at a time (page_bench.py), so the two figures of each row are measured back to back.
Each row's ratio is the median over rounds of the ratio of those adjacent figures; the bare GET's
ratio, identical work on both sides, shows how far the run's noise moves a ratio.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from page_bench import (SideBySide, Standin, arguments, interleaved, merge,  # noqa: E402
                        paired_row, parse, print_rows, write_json)

PAGE_PATH = "/__bench/ipc.html"
STEP_TIMEOUT = 300.0
MIB = 1 << 20
SMALL_TARGET = 0.9
LARGE_ARGUMENT_TARGET = 0.6


def rows_spec():
    """(label, step, unit, target) of every row, in table order."""
    spec = [("sequential round trips", "sequential_per_s", "calls/s", SMALL_TARGET),
            ("32 concurrent calls", "concurrent32_per_s", "calls/s", SMALL_TARGET),
            ("bare GET to the scheme (noise gauge)", "bare_sequential_per_s", "calls/s", None),
            ("sequential, floor reads the body", "read_sequential_per_s", "calls/s", None)]
    for n in (MIB, 16 * MIB):
        size = f"{n // MIB} MiB"
        large = LARGE_ARGUMENT_TARGET if n == 16 * MIB else None
        spec += [(f"reply {size} (bytes)", f"reply_{n}_ms", "ms", None),
                 (f"reply {size} (JSON)", f"json_{n}_ms", "ms", None),
                 (f"echo {size} (JSON up and back)", f"echo_{n}_ms", "ms", large),
                 (f"emit {size} (JSON up, back by script)", f"emit_{n}_ms", "ms", large)]
    return spec


# The small calls once more against the channel floor, whose steps are the floor's own:
# (label, the program's step, the floor's step), shown after the noise gauge.
CHANNEL_FLOOR = "channel floor"
AGAINST_CHANNEL_FLOOR = [
    ("sequential round trips", "sequential_per_s", "channel_sequential_per_s"),
    ("32 concurrent calls", "concurrent32_per_s", "channel_concurrent32_per_s")]


def table_of(figures):
    """The rows of the table from the figures of every round."""
    rows = [paired_row(label, step, unit, figures["shell"].get(step, []),
                       figures["floor"].get(step, []), target)
            for label, step, unit, target in rows_spec()]
    at = next(i for i, r in enumerate(rows) if r["step"] == "bare_sequential_per_s") + 1
    rows[at:at] = [{**paired_row(f"{label}, against the {CHANNEL_FLOOR}", floor_step, "calls/s",
                                 figures["shell"].get(step, []),
                                 figures["floor"].get(floor_step, []), None),
                    "against": CHANNEL_FLOOR}
                   for label, step, floor_step in AGAINST_CHANNEL_FLOOR]
    return rows


def print_table(rows, figures, args, load, fallbacks):
    print(f"\nChannel from a page, {args.launches} pairs of launches × {args.rounds} rounds, the "
          f"two contenders in turn per measurement (medians; load average {load[0]:.1f} before, "
          f"{load[1]:.1f} after)\n")
    print_rows(rows)
    print("""
  vs floor: the median over rounds of the program's rate over the floor's (or, for times, the
  floor's time over the program's), each pair measured back to back; lowest–highest: the range
  of those per-round ratios. The bare GET does the same on both sides (a GET the scheme answers at
  once: the program's ipc scheme with its 405, the floor's null): its distance from 1.00 and its
  range are the noise of this run.
  sequential, concurrent: lumvo-vantle invokes plugin:event|unlisten for an id never handed out
  (a whole dispatch, no effect); the floor POSTs {} and reads the JSON null.
  floor reads the body: the floor's handler reads the request's body (the program's call text)
  before it answers.
  against the channel floor: the same calls of lumvo-vantle against a floor page and handler
  that do the least that any call of this channel does: the program's request (its call text,
  the four channel headers, no Referer), WebKit's header map, the channel's headers and the
  body taken by the handler, and the program's reply (its four headers, read by Shell-Response
  and Content-Type). Not a target: it shows how much of the distance to the bare floor the
  channel's own wire costs.
  reply (bytes): a tiny call and N bytes back, read as an ArrayBuffer on both sides.
  lumvo-vantle: plugin:image|rgba of an image made beforehand; the floor answers N bytes of
  application/octet-stream.
  reply (JSON): a JSON string of N bytes back, parsed by the page on both sides. lumvo-vantle:
  plugin:path|join of parts of 4,095 characters that join to that string; the floor is sent the
  same call text and answers without reading it.
  echo: the text is sent as JSON and as many bytes of JSON come back. lumvo-vantle:
  plugin:event|unlisten with the text as eventId, whose argument error quotes it whole; the floor
  answers a prebuilt JSON string without reading the request.
  emit: the text is sent and handed back by a script that the native side evaluates in the page.
  lumvo-vantle: plugin:event|emit to a listener of the page; the floor evaluates a prebuilt script.""")
    if fallbacks:
        print(f"  WARNING: the page API fell back to script messages {fallbacks} time(s)")
    print("\nRound by round:")
    for name, mode in (("lumvo-vantle", "shell"), ("floor", "floor")):
        for k, v in figures[mode].items():
            print(f"  {name:<12} {k:<24} " + ", ".join(f"{x:.1f}" for x in v))


def main(argv):
    ap = arguments(__doc__, launches=3, rounds=7)
    ap.add_argument("--sequential", type=int, default=1000, help="calls per measurement")
    ap.add_argument("--batches", type=int, default=50, help="batches of 32 per measurement")
    ap.add_argument("--calls-only", action="store_true",
                    help="only the small-call rows and the bare GET, none of the large ones")
    args = parse(ap, argv)
    standin = Standin()
    load_before = os.getloadavg()[0]
    figures, fallbacks = {}, 0
    query = {"sequential": args.sequential, "batches": args.batches}
    if args.calls_only:
        query["big"] = 0
    for launch in range(args.launches):
        contenders = [("shell", args.program), ("floor", args.floor)]
        with SideBySide(standin, os.path.join(HERE, "ipc_bench.html"), PAGE_PATH, "ipc-bench",
                        contenders, query, STEP_TIMEOUT) as pair:
            def progress(round_no, out):
                last = {k: out["shell"][k][-1] / out["floor"][k][-1]
                        for k in ("sequential_per_s", "bare_sequential_per_s")}
                print(f"launch {launch + 1} round {round_no + 1}: sequential "
                      f"{last['sequential_per_s']:.2f} × floor, bare GET "
                      f"{last['bare_sequential_per_s']:.2f}", flush=True)
            order = [m for m, _ in (contenders if launch % 2 == 0 else contenders[::-1])]
            merge(figures, interleaved(pair, order, args.rounds, progress, args.turns))
            fallbacks += pair.run("shell", "_fallbacks")
    rows = table_of(figures)
    print_table(rows, figures, args, (load_before, os.getloadavg()[0]), fallbacks)
    write_json(args.json, {"benchmark": "ipc", "launches": args.launches, "rounds": args.rounds,
                           "fallbacks": fallbacks, "rows": rows})
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
