#!/usr/bin/env python3
"""One table of everything one `bench/run` measured, from the JSON files its benchmarks wrote.

    summary.py RESULTS_DIR      (bench/run calls it at its end)

Reads startup.json, ipc.json, update.json and the Google Benchmark outputs micro-*.json of
RESULTS_DIR (whichever are there), prints the table and writes it to RESULTS_DIR/summary.txt and,
as JSON, RESULTS_DIR/summary.json. Every ratio compares two contenders measured side by side in
that run; a row's target is that of the issues where they give one.
"""
import json
import os
import statistics
import sys

# Start-up and memory: lumvo-vantle over the other contender, lower is better.
START_TARGET = 1.02
MEMORY_TARGET = 1.05
STARTUP_OTHERS = (("minimal", "minimal window"), ("minibrowser", "MiniBrowser"),
                  ("chromium", "Chromium --app"))


def load(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def row(area, label, shell, other_name, other, ratio, target=None, higher_is_better=True,
        unit=""):
    met = None
    if ratio is not None and target is not None:
        met = ratio >= target if higher_is_better else ratio <= target
    return {"area": area, "measurement": label, "lumvo_vantle": shell, "against": other_name,
            "other": other, "unit": unit, "ratio": ratio, "target": target,
            "target_is_minimum": higher_is_better, "met": met}


def paired(one, other, field):
    """The median over rounds of one's figure over other's in the same round (startup.py runs
    the contenders of a round one after the other); the ratio of the medians where the file has
    no rounds."""
    if "rounds" not in one or "rounds" not in other:
        return one[field] / other[field]
    return statistics.median(a / b for a, b in zip(one["rounds"][field], other["rounds"][field]))


def startup_rows(data):
    rows = []
    contenders = data["contenders"]
    vantle = contenders.get("vantle")
    if not vantle:
        return rows
    figures = (("start-up to the load event", "start", "ms", 1000, START_TARGET),
               ("memory, PSS", "pss", "MiB", 1 / 1024, MEMORY_TARGET),
               ("memory, PSS alone", "alone", "MiB", 1 / 1024, MEMORY_TARGET))
    for label, field, unit, scale, target in figures:
        for key, name in STARTUP_OTHERS:
            other = contenders.get(key)
            if not other:
                continue
            rows.append(row("start-up", label, vantle[field] * scale, name, other[field] * scale,
                            paired(vantle, other, field), target if key == "minimal" else None,
                            higher_is_better=False, unit=unit))
    again, minimal = contenders.get("minimal-again"), contenders.get("minimal")
    if again and minimal:
        rows.append(row("start-up", "minimal window run twice (noise gauge)",
                        again["start"] * 1000, "minimal window", minimal["start"] * 1000,
                        paired(again, minimal, "start"), higher_is_better=False, unit="ms"))
    record = contenders.get("vantle-record")
    if record and minimal:
        rows.append(row("start-up", "start-up with a stored sign-in record", record["start"] * 1000,
                        "minimal window", minimal["start"] * 1000,
                        paired(record, minimal, "start"), higher_is_better=False, unit="ms"))
    return rows


def page_rows(area, data, against):
    """The rows of a page benchmark (ipc.json, update.json) that have both sides."""
    return [row(area, r["label"], r["shell"], r.get("against", against), r["floor"], r["ratio"],
                r["target"], unit=r["unit"])
            for r in data["rows"] if r["shell"] is not None and r["floor"] is not None]


def micro_rows(folder):
    """Google Benchmark medians: a figure of its own, no floor to compare with."""
    rows = []
    for name in sorted(os.listdir(folder)):
        if not (name.startswith("micro-") and name.endswith(".json")):
            continue
        data = load(folder, name)
        for b in data.get("benchmarks", []):
            if b.get("aggregate_name", "median") != "median" or b.get("error_occurred"):
                continue
            label = b.get("run_name", b["name"])
            if "bytes_per_second" in b:
                rows.append(row("micro", label, b["bytes_per_second"] / 1e9, "", None, None,
                                unit="GB/s"))
            else:
                rows.append(row("micro", label, b["real_time"], "", None, None,
                                unit=b.get("time_unit", "ns")))
    return rows


def number(value, unit):
    if value is None:
        return ""
    if unit == "calls/s":
        return f"{value:,.0f} {unit}"
    if unit in ("ms", "MiB", "MB/s") and value >= 100:
        return f"{value:,.0f} {unit}"
    return f"{value:,.1f} {unit}" if unit != "GB/s" else f"{value:.2f} {unit}"


def cells_of(r):
    target = ""
    if r["target"] is not None:
        target = ("≥ " if r["target_is_minimum"] else "≤ ") + f"{r['target']:.2f}"
    met = {None: "", True: "met", False: "NOT met"}[r["met"]]
    return [r["area"], r["measurement"], number(r["lumvo_vantle"], r["unit"]), r["against"],
            number(r["other"], r["unit"]), "" if r["ratio"] is None else f"{r['ratio']:.2f}",
            target, met]


def render(rows, notes):
    header = ["", "measurement", "lumvo-vantle", "against", "its figure", "ratio", "target", ""]
    cells = [cells_of(r) for r in rows]
    widths = [max(len(c[i]) for c in [header, *cells]) for i in range(len(header))]
    right = {2, 4, 5}
    lines = []
    for c in [header, ["-" * w for w in widths], *cells]:
        lines.append("  ".join(x.rjust(w) if i in right else x.ljust(w)
                               for i, (x, w) in enumerate(zip(c, widths))).rstrip())
    return "\n".join(lines + [""] + notes) + "\n"


NOTES = [
    "ratio: lumvo-vantle's figure over the other's, both measured side by side in this run:",
    "  start-up: time or memory over the other's (lower is better; the minimal window is the",
    "  floor, targets ≤ 1.02 for start-up and ≤ 1.05 for memory), the median of the ratios of",
    "  the runs of the same round;",
    "  ipc, update: against the floor programs, rate over rate or the floor's time over",
    "  lumvo-vantle's (higher is better), the median of the ratios of measurements run back to",
    "  back; the bare GET is the same work on both sides, so its distance from 1.00 is the noise;",
    "  micro: the micro-benchmarks' medians alone (GB/s: 10^9 bytes of decoded data a second),",
    "  with nothing to compare to.",
    "The figures are each side's medians; a ratio, a median of paired ratios, can differ from",
    "the ratio of the two medians shown.",
]


def main(argv):
    if len(argv) != 1:
        sys.exit(__doc__)
    folder = argv[0]
    rows, notes = [], list(NOTES)
    data = load(folder, "startup.json")
    if data:
        rows += startup_rows(data)
        notes.append(f"start-up: medians of {data['runs']} interleaved runs per contender.")
        for key, reason in data.get("skipped", {}).items():
            notes.append(f"start-up: {key} skipped: {reason}")
    data = load(folder, "ipc.json")
    if data:
        rows += page_rows("ipc", data, "bare-scheme floor")
        notes.append(f"ipc: {data['launches']} pairs of launches × {data['rounds']} rounds.")
        if data.get("fallbacks"):
            notes.append(f"ipc: WARNING the page API fell back to script messages "
                         f"{data['fallbacks']} time(s)")
    data = load(folder, "update.json")
    if data:
        rows += page_rows("update", data, "update floor")
        notes.append(f"update: {data['launches']} pairs of launches × {data['rounds']} rounds.")
    rows += micro_rows(folder)
    if not rows:
        sys.exit(f"summary.py: no benchmark results in {folder}")
    text = render(rows, notes)
    print("\n=== one table\n")
    print(text, end="")
    with open(os.path.join(folder, "summary.txt"), "w", encoding="utf-8") as f:
        f.write(text)
    with open(os.path.join(folder, "summary.json"), "w", encoding="utf-8") as f:
        json.dump({"rows": rows, "notes": notes}, f, indent=1, ensure_ascii=False)
        f.write("\n")
    print(f"\n(written to {folder}/summary.txt and summary.json)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
