"""What the page benchmarks share (bench/ipc, bench/update): a benchmark page served by the
stand-in on the platform host, the program and a floor program open on it side by side, each in
a fresh session of its own, and a runner that lets them measure in turn, one step at a time
(turns.js is the page's half).

A page reports `NAME-ready` once it is set up, `NAME-step` for each step it ran and
`NAME-error` when it failed.
"""
import argparse
import json
import os
import statistics
import sys
import time
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from harness import constants as C  # noqa: E402
from harness.program import Program  # noqa: E402
from harness.session import Session  # noqa: E402
from harness.standin import Standin  # noqa: E402,F401  (for the scripts)

TURNS_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "turns.js")
TURNS_PATH = "/__bench/turns.js"
TURN_PATH = "/__bench/turn/"
# How long the stand-in holds each answer to an idle page's question for its turn.
TURN_HOLD = 0.02
POLL = 0.005


def arguments(doc, launches, rounds):
    """A parser of the options every page benchmark takes; the script adds its own."""
    ap = argparse.ArgumentParser(description=doc.splitlines()[0])
    ap.add_argument("--program", required=True, help="the lumvo-vantle binary")
    ap.add_argument("--floor", required=True, help="the bench_ipc_floor binary")
    ap.add_argument("--launches", type=int, default=launches,
                    help="pairs of launches (the program and the floor open side by side)")
    ap.add_argument("--rounds", type=int, default=rounds, help="rounds per pair of launches")
    ap.add_argument("--turns", choices=("step", "round"), default="step",
                    help="the two contenders take turns per measurement (default) or per round")
    ap.add_argument("--json", help="also write the table to this file, as JSON")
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


class JsonLines:
    """New entries of a JSON-lines file that the stand-in appends to."""

    def __init__(self, path):
        self.path = path
        self.offset = os.path.getsize(path) if os.path.exists(path) else 0
        self.entries = []

    def poll(self):
        if not os.path.exists(self.path):
            return self.entries
        with open(self.path, encoding="utf-8") as f:
            f.seek(self.offset)
            chunk = f.read()
        complete = chunk[:chunk.rfind("\n") + 1]
        self.offset += len(complete.encode("utf-8"))
        self.entries += [json.loads(line) for line in complete.splitlines() if line.strip()]
        return self.entries


class SideBySide:
    """The program and the floor open at once on the page, each in a session of its own:

        with SideBySide(standin, page_file, page_path, "ipc-bench", contenders, query) as pair:
            pair.steps["shell"]          # the steps that page offers
            pair.run("shell", "bare")    # that page runs one step; its figure

    contenders: [(mode, binary)]; query: the page's query besides its mode; env(session): extra
    variables of a launch. Only one page measures at any time; the other waits for its turn."""

    def __init__(self, standin, page_file, page_path, report, contenders, query, timeout,
                 env=None):
        self.standin, self.page_file, self.page_path = standin, page_file, page_path
        self.report, self.contenders, self.query = report, contenders, query
        self.timeout, self.env = timeout, env
        self.sessions, self.programs, self.steps = {}, {}, {}
        self.turn = 0
        self.reports = None

    def __enter__(self):
        self.standin.reset()
        self.reports = JsonLines(os.environ[C.ENV_REPORTS])
        with open(self.page_file, encoding="utf-8") as f:
            page = f.read()
        with open(TURNS_SCRIPT, encoding="utf-8") as f:
            turns = f.read()
        self.standin.call("POST", "/config", [
            {"path": self.page_path, "status": 200, "body": page,
             "content_type": "text/html; charset=utf-8"},
            {"path": TURNS_PATH, "status": 200, "body": turns,
             "content_type": "text/javascript; charset=utf-8"},
            *(self._turn_switch(mode, {"id": 0}) for mode, _ in self.contenders)])
        try:
            for mode, binary in self.contenders:
                session = self.sessions[mode] = Session(wm=True).__enter__()
                address = (f"{C.PLATFORM_ORIGIN}{self.page_path}?"
                           f"{urllib.parse.urlencode({'mode': mode, **self.query})}")
                self.programs[mode] = Program(
                    binary, session, [address], env=self.env(session) if self.env else None,
                    name=f"{self.report}-{mode}").start()
            for mode, _ in self.contenders:
                self.steps[mode] = self._wait(mode, "-ready")["steps"]
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def __exit__(self, *exc):
        for mode, program in self.programs.items():
            program.stop()
        for session in self.sessions.values():
            session.__exit__(*exc)
        self.programs, self.sessions = {}, {}

    def _turn_switch(self, mode, turn):
        return {"path": TURN_PATH + mode, "status": 200, "body": json.dumps(turn),
                "content_type": "application/json", "delay": TURN_HOLD}

    def _wait(self, mode, suffix, turn_id=None):
        """The value of the page's next report NAME+suffix (of that turn); raises on its error."""
        program = self.programs[mode]
        wanted, failed = self.report + suffix, self.report + "-error"

        def mine(r):
            v = r.get("value")
            return isinstance(v, dict) and v.get("mode") == mode and r.get("name") in (wanted,
                                                                                         failed)

        def found():
            hits = [r for r in self.reports.poll() if mine(r) and
                    (r["name"] == failed or turn_id is None or r["value"].get("id") == turn_id)]
            if hits:
                return hits[0]
            if not program.running():
                raise RuntimeError(f"{program.binary} ended early:\n{program.log()}")
            return None
        deadline = time.monotonic() + self.timeout
        while not (hit := found()):
            if time.monotonic() > deadline:
                raise RuntimeError(f"timed out after {self.timeout} s waiting for {wanted} "
                                   f"in {mode} mode\n{program.log()}")
            time.sleep(POLL)
        if hit["name"] == failed:
            raise RuntimeError(f"the page in {mode} mode failed: {hit['value'].get('error')}\n"
                               f"{program.log()}")
        return hit["value"]

    def run(self, mode, step):
        """The figure of one step, run by that contender's page while the other waits."""
        self.turn += 1
        self.standin.config(**self._turn_switch(mode, {"id": self.turn, "step": step}))
        return self._wait(mode, "-step", self.turn)["value"]


def interleaved(pair, order, rounds, on_round=None, per="step"):
    """{mode: {step: [figure per round]}}: each round runs every step on each contender, the
    contender that goes first alternating. per="step": the two take turns step by step (the one
    going first alternating from step to step and round to round); per="round": each runs the
    whole round in its turn (alternating from round to round). Steps only one page offers run on
    that one; steps named _… are left to the caller."""
    steps = list(dict.fromkeys(s for mode in order for s in pair.steps[mode]
                               if not s.startswith("_")))
    out = {mode: {} for mode in order}

    def run(mode, step):
        if step in pair.steps[mode]:
            out[mode].setdefault(step, []).append(pair.run(mode, step))
    for round_no in range(rounds):
        if per == "round":
            for mode in (order if round_no % 2 == 0 else order[::-1]):
                for step in steps:
                    run(mode, step)
        else:
            for k, step in enumerate(steps):
                for mode in (order if (round_no + k) % 2 == 0 else order[::-1]):
                    run(mode, step)
        if on_round:
            on_round(round_no, out)
    return out


def merge(into, more):
    for mode, steps in more.items():
        for step, values in steps.items():
            into.setdefault(mode, {}).setdefault(step, []).extend(values)
    return into


def ratio_of(unit, shell, floor):
    """The program against the floor: rate over rate, or for times the floor's over the program's."""
    return floor / shell if unit == "ms" else shell / floor


def paired_row(label, step, unit, shell, floor, target):
    """A table row from both sides' figures of every round (measured back to back): the medians
    of each side, and as its ratio the median of the per-round ratios."""
    ratios = [ratio_of(unit, a, b) for a, b in zip(shell, floor)]
    return {"label": label, "step": step, "unit": unit, "shell": median(shell),
            "floor": median(floor), "ratio": median(ratios), "ratios": ratios, "target": target}


def median(values):
    return statistics.median(values) if values else None


def spread(values):
    """(lowest, highest) of values, or None."""
    return (min(values), max(values)) if values else None


def figure(value, unit):
    if value is None:
        return "-"
    return f"{value:,.0f} {unit}" if unit == "calls/s" else f"{value:,.1f} {unit}"


def print_rows(rows):
    """The table of paired_row rows: both sides' medians, the ratio, its range and target."""
    header = ["measurement", "lumvo-vantle", "floor", "vs floor", "lowest–highest", "target"]
    cells = []
    for r in rows:
        low_high = spread(r["ratios"])
        cells.append([r["label"], figure(r["shell"], r["unit"]), figure(r["floor"], r["unit"]),
                      "-" if r["ratio"] is None else f"{r['ratio']:.2f}",
                      f"{low_high[0]:.2f}–{low_high[1]:.2f}" if low_high else "",
                      f"≥ {r['target']:.2f}" if r["target"] else ""])
    widths = [max(len(c[i]) for c in [header, *cells]) for i in range(len(header))]
    for c in [header, ["-" * w for w in widths], *cells]:
        print("  ".join(x.ljust(w) if j == 0 else x.rjust(w) for j, (x, w) in
                        enumerate(zip(c, widths))).rstrip())


def write_json(path, table):
    if path:
        with open(path, "w", encoding="utf-8") as f:
            json.dump(table, f, indent=1, ensure_ascii=False)
            f.write("\n")
