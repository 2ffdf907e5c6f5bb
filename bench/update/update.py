#!/usr/bin/env python3
"""Update benchmark: a page streams a download to the program in base64 chunks, against a floor.

    update.py --program BUILD/src/main/lumvo-vantle --floor BUILD/bench/ipc/bench_ipc_floor
              [--launches 3] [--rounds 3] [--mib 64] [--chunk-kib 1024]

Runs inside the end-to-end sandbox (tests/e2e/sandbox -- ...; bench/run does that). The page
update_bench.html is served by the stand-in on the platform host (through a switch of its control
API) and times, per round, the whole stream of MIB mebibytes in chunks of 1 MiB of data (base64
made in the page beforehand):
  lumvo-vantle  lumvo_update_begin, then lumvo_update_chunk per chunk through the page API, with a
                listener of the progress events as the panel has one;
  floor         bench_ipc_floor (?mode=floor): each base64 text POSTed to a custom scheme whose
                handler only decodes it (with the program's own decoder) and appends it to a file.
Each launch is a fresh session with TMPDIR in it; launches of the two alternate, and the figures
are medians over every round of every launch.
"""
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from page_bench import Standin, alternate, arguments, parse, run_page  # noqa: E402

PAGE_PATH = "/__bench/update.html"
RUN_TIMEOUT = 900.0
TARGET = 0.7


def tmpdir_in(session):
    tmp = session.path("tmp")
    os.makedirs(tmp)
    return {"TMPDIR": tmp}


def run_once(binary, mode, args, standin):
    return run_page(binary, standin, os.path.join(HERE, "update_bench.html"), PAGE_PATH,
                    "update-bench", {"mode": mode, "rounds": args.rounds, "mib": args.mib,
                                     "chunk": args.chunk_kib << 10}, RUN_TIMEOUT, env=tmpdir_in)


def main(argv):
    ap = arguments(__doc__, launches=3, rounds=3)
    ap.add_argument("--mib", type=int, default=64, help="mebibytes per stream")
    ap.add_argument("--chunk-kib", type=int, default=1024, help="data per chunk, in KiB")
    args = parse(ap, argv)
    standin = Standin()
    load_before = os.getloadavg()[0]
    rates = {"shell": [], "floor": []}
    for launch, mode, binary in alternate(args.launches, args.program, args.floor):
        value = run_once(binary, mode, args, standin)
        mb = value["bytes"] / 1e6
        rates[mode] += [mb / s for s in value["seconds"]]
        print(f"launch {launch + 1} {mode:<5} " +
              ", ".join(f"{mb / s:.0f}" for s in value["seconds"]) + " MB/s", flush=True)
    shell, floor = statistics.median(rates["shell"]), statistics.median(rates["floor"])
    print(f"\nUpdate stream from a page: {args.mib} MiB in chunks of {args.chunk_kib} KiB of data, "
          f"{args.launches} launches × {args.rounds} rounds each (medians; load average "
          f"{load_before:.1f} before, {os.getloadavg()[0]:.1f} after)\n")
    print(f"  lumvo-vantle  {shell:8.1f} MB/s")
    print(f"  floor         {floor:8.1f} MB/s")
    print(f"  vs floor      {shell / floor:8.2f}   (target at least {TARGET:.2f})")
    print("\n  MB are 10^6 bytes of decoded data; a round is begin plus every chunk, each awaited.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
