#!/usr/bin/env python3
"""Update benchmark: a page streams a download to the program in base64 chunks, against a floor.

    update.py --program BUILD/src/main/lumvo-vantle --floor BUILD/bench/ipc/bench_ipc_floor
              [--launches 3] [--rounds 10] [--mib 64] [--chunk-kib 1024] [--json FILE]

Runs inside the end-to-end sandbox (tests/e2e/sandbox -- ...; bench/run does that). The page
update_bench.html is served by the stand-in on the platform host (through a switch of its control
API) and times the whole stream of MIB mebibytes in chunks of 1 MiB of data (base64 made in the
page beforehand):
  lumvo-vantle  lumvo_update_begin, then lumvo_update_chunk per chunk through the page API, with a
                listener of the progress events as the panel has one;
  floor         bench_ipc_floor (?mode=floor): each base64 text POSTed to a custom scheme whose
                handler only decodes it (with the program's own decoder) and appends it to a file.
The two are open side by side, each in a fresh session with TMPDIR in it, and stream in turn
(page_bench.py); the ratio is the median over rounds of the ratio of adjacent streams.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from page_bench import (SideBySide, Standin, arguments, interleaved, merge,  # noqa: E402
                        paired_row, parse, print_rows, write_json)

PAGE_PATH = "/__bench/update.html"
STEP_TIMEOUT = 600.0
TARGET = 0.7


def tmpdir_in(session):
    tmp = session.path("tmp")
    os.makedirs(tmp)
    return {"TMPDIR": tmp}


def main(argv):
    ap = arguments(__doc__, launches=3, rounds=10)
    ap.add_argument("--mib", type=int, default=64, help="mebibytes per stream")
    ap.add_argument("--chunk-kib", type=int, default=1024, help="data per chunk, in KiB")
    args = parse(ap, argv)
    standin = Standin()
    load_before = os.getloadavg()[0]
    mb = (args.mib << 20) / 1e6
    figures = {}
    for launch in range(args.launches):
        contenders = [("shell", args.program), ("floor", args.floor)]
        with SideBySide(standin, os.path.join(HERE, "update_bench.html"), PAGE_PATH,
                        "update-bench", contenders, {"mib": args.mib, "chunk": args.chunk_kib << 10},
                        STEP_TIMEOUT, env=tmpdir_in) as pair:
            def progress(round_no, out):
                s, f = out["shell"]["stream_s"][-1], out["floor"]["stream_s"][-1]
                gauge = out["shell"]["bare_sequential_per_s"][-1] / \
                    out["floor"]["bare_sequential_per_s"][-1]
                print(f"launch {launch + 1} round {round_no + 1}: lumvo-vantle {mb / s:.0f} MB/s, "
                      f"floor {mb / f:.0f} MB/s, bare GET {gauge:.2f}", flush=True)
            order = [m for m, _ in (contenders if launch % 2 == 0 else contenders[::-1])]
            merge(figures, interleaved(pair, order, args.rounds, progress, args.turns))
    rows = [paired_row(f"update stream, {args.mib} MiB in {args.chunk_kib} KiB chunks",
                       "stream_s", "MB/s", [mb / s for s in figures["shell"]["stream_s"]],
                       [mb / s for s in figures["floor"]["stream_s"]], TARGET),
            paired_row("bare GET to the scheme (noise gauge)", "bare_sequential_per_s", "calls/s",
                       figures["shell"]["bare_sequential_per_s"],
                       figures["floor"]["bare_sequential_per_s"], None)]
    print(f"\nUpdate stream from a page: {args.mib} MiB in chunks of {args.chunk_kib} KiB of data, "
          f"{args.launches} pairs of launches × {args.rounds} rounds, the two in turn (medians; "
          f"load average {load_before:.1f} before, {os.getloadavg()[0]:.1f} after)\n")
    print_rows(rows)
    print(f"\n  target: the stream at least {TARGET:.2f} of the floor. MB are 10^6 bytes of decoded "
          "data; a\n  round is begin plus every chunk, each awaited. vs floor: the median of the "
          "ratios of\n  measurements run back to back; the bare GET (a GET each scheme answers at "
          "once) is the\n  same work on both sides, the noise of this run.")
    write_json(args.json, {"benchmark": "update", "launches": args.launches,
                           "rounds": args.rounds, "rows": rows})
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
