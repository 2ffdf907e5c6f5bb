"""What the page benchmarks share (bench/ipc, bench/update): a benchmark page served by the
stand-in on the platform host, the program and a floor program launched on it in turn, each launch
in a fresh session, and the figures that the page reports back to the stand-in.

A page reports its figures as `NAME` and a failure as `NAME-error`.
"""
import argparse
import os
import sys
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from harness import constants as C  # noqa: E402
from harness.program import Program  # noqa: E402
from harness.session import Session  # noqa: E402
from harness.standin import Standin, wait_for  # noqa: E402,F401  (Standin: for the scripts)


def arguments(doc, launches, rounds):
    """A parser of the options every page benchmark takes; the script adds its own."""
    ap = argparse.ArgumentParser(description=doc.splitlines()[0])
    ap.add_argument("--program", required=True, help="the lumvo-vantle binary")
    ap.add_argument("--floor", required=True, help="the bench_ipc_floor binary")
    ap.add_argument("--launches", type=int, default=launches)
    ap.add_argument("--rounds", type=int, default=rounds)
    return ap


def parse(ap, argv):
    """The options; ends the script unless it runs inside the sandbox and both binaries run."""
    args = ap.parse_args(argv)
    if os.environ.get(C.ENV_INSIDE) != "1":
        sys.exit(f"{os.path.basename(sys.argv[0])} runs inside the sandbox: "
                 "tests/e2e/sandbox -- " + " ".join(sys.argv))
    for path in (args.program, args.floor):
        if not os.access(path, os.X_OK):
            sys.exit(f"{path} is not an executable file (build it first, see bench/README.md)")
    return args


def alternate(launches, program, floor):
    """(launch, mode, binary) in running order: the program ("shell") and the floor in turn,
    with the one that goes first alternating from launch to launch."""
    for launch in range(launches):
        order = [("shell", program), ("floor", floor)]
        for mode, binary in order if launch % 2 == 0 else reversed(order):
            yield launch, mode, binary


def run_page(binary, standin, page_file, page_path, report, query, timeout, env=None):
    """The figures that the page at page_path (served from page_file) reports as `report` when
    binary is started on it with the query; env(session) gives extra variables of the launch."""
    with Session(wm=True) as session:
        standin.reset()
        with open(page_file, encoding="utf-8") as f:
            standin.config(page_path, status=200, body=f.read(),
                           content_type="text/html; charset=utf-8")
        address = f"{C.PLATFORM_ORIGIN}{page_path}?{urllib.parse.urlencode(query)}"
        program = Program(binary, session, [address], env=env(session) if env else None,
                          name=f"{report}-{query['mode']}").start()
        try:
            def done():
                if not program.running():
                    raise RuntimeError(f"{binary} ended early:\n{program.log()}")
                return [r for r in standin.reports() if r["name"] in (report, report + "-error")]
            found = wait_for(done, timeout, f"the benchmark page in {query['mode']} mode")[0]
        finally:
            program.stop()
    if found["name"] != report:
        raise RuntimeError(f"the page in {query['mode']} mode failed: {found['value']}\n"
                           f"{program.log()}")
    return found["value"]
