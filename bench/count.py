"""Instructions per operation of every benchmark case beside its baseline.

Runs each case of vek_bench in counting mode (VEK_BENCH_COUNT, see
BenchRegistry.h) under callgrind, one process a case and its baseline, and
prints one table: instructions per operation (per object for batch cases)
split by where they run, then the project's goals marked met or missed.

    python3 bench/count.py BUILD_DIR [--cases REGEX] [--jobs J] [--iterations K]

Where an instruction runs is decided by the function it runs in: its object
file, and for functions compiled into the benchmark binary (the module's
subsystems are linked into it) the source file that defines the function,
from the binary's debug information (nm -l). Code of the host's headers
inlined into a module function is therefore the module's, and a host
header's function compiled out of line is the host's.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PARTS = ["module", "host", "bench", "libs"]
PART_TITLES = {"module": "module", "host": "host stand-in", "bench": "benchmark", "libs": "C/C++ libraries"}
MODULE_DIRS = [os.path.join(ROOT, d) + os.sep for d in ("compass_tree", "compass_utilities", "lock_cache")]


def defining_files(program):
    """{function name as callgrind writes it: source file that defines it}."""
    out = subprocess.run(["nm", "-C", "-l", "--defined-only", program], check=True, capture_output=True,
                         text=True).stdout
    files = {}
    for line in out.splitlines():
        symbol, tab, location = line.partition("\t")
        fields = symbol.split(" ", 2)
        if tab and len(fields) == 3 and fields[1] in "TtWw":
            files.setdefault(fields[2], location.rpartition(":")[0])
    return files


def part_of(obj, source, program, function):
    if function.startswith("std::_Function_handler<void (benchmark::State&)"):
        return "bench"  # a benchmark's body, inlined into the std::function that holds it
    base = os.path.basename(obj)
    if base.startswith("libVEKHost"):
        return "host"
    if base.startswith("libVEKCompassNavigator"):
        return "module"
    if base.startswith("libbenchmark"):
        return "bench"
    if obj != program:
        return "libs"
    if any(source.startswith(d) for d in MODULE_DIRS):
        return "module"
    if source.startswith(os.path.join(ROOT, "host") + os.sep):
        return "host"
    if source.startswith(os.path.join(ROOT, "bench") + os.sep) or source == "???":
        return "bench"
    return "libs"  # the C++ library's templates instantiated in the binary


def parse_dump(path, program, files):
    """(tag, {part: self instructions}, {(part, function): self instructions}) of one callgrind dump."""
    names = {"ob": {}, "fl": {}, "fn": {}}
    kind_of = {"ob": "ob", "cob": "ob", "fl": "fl", "fi": "fl", "fe": "fl", "cfi": "fl", "cfl": "fl",
               "fn": "fn", "cfn": "fn"}
    totals = dict.fromkeys(PARTS, 0)
    functions = {}
    obj, source, function, tag, summary, listed = "", "", "", None, None, None
    skip_next = False
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            head = line[0]
            if head.isdigit() or head in "+-*":
                if skip_next:  # the inclusive cost of the call just named
                    skip_next = False
                    continue
                part = part_of(obj, files.get(re.sub(r"'\d+$", "", function), source), program, function)
                cost = int(line.split()[-1])
                totals[part] += cost
                functions[(part, function)] = functions.get((part, function), 0) + cost
                continue
            key, _, value = line.partition("=")
            if key in kind_of:
                table = names[kind_of[key]]
                m = re.match(r"\((\d+)\)(?: (.*))?$", value)
                if m:
                    if m.group(2) is not None:
                        table[m.group(1)] = m.group(2)
                    value = table.get(m.group(1), "")
                if key == "ob":
                    obj = value
                elif key == "fl":
                    source = value
                elif key == "fn":
                    function = value
            elif key == "calls":
                skip_next = True
            elif line.startswith("desc: Trigger: Client Request: "):
                tag = line[len("desc: Trigger: Client Request: "):]
            elif line.startswith("summary:"):
                summary = int(line.split()[1])
            elif line.startswith("totals:"):
                listed = int(line.split()[1])
    # The costs listed must add up to the dump's own total, and that to the
    # events of the run: anything else would be counted wrongly.
    if summary is None or listed != summary or sum(totals.values()) != summary:
        sys.exit(f"{path}: parsed {sum(totals.values())} instructions, listed {listed}, the run's total {summary}")
    return tag, totals, functions


def list_cases(program, pattern):
    env = {k: v for k, v in os.environ.items() if k != "VEK_BENCH_COUNT"}
    out = subprocess.run([program, "--benchmark_list_tests"], check=True, capture_output=True, text=True,
                         env=env).stdout
    names = [re.sub(r"/(min_time|iterations):[^/]*", "", n) for n in out.split()]
    return [n for n in dict.fromkeys(names) if not n.startswith("baseline/") and re.search(pattern, n)]


def count_case(program, files, name, iterations, workdir):
    """{label: {part: per operation}} for the case and its baseline."""
    out = os.path.join(workdir, re.sub(r"[^A-Za-z0-9]+", "_", name))
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, VEK_BENCH_COUNT=str(iterations))
    cmd = ["valgrind", "--tool=callgrind", "--collect-atstart=no", "--dump-line=no", "--compress-pos=no",
           f"--callgrind-out-file={out}/cg.out", program,
           f"--benchmark_filter=^(baseline/)?{re.escape(name)}/iterations:",
           f"--benchmark_out={out}/results.json", "--benchmark_out_format=json"]
    run = subprocess.run(cmd, env=env, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"{name}: vek_bench failed under callgrind\n{run.stderr[-3000:]}")
    per = {}
    for b in json.load(open(f"{out}/results.json"))["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit(f"{name}: {b['name']}: {b.get('error_message')}")
        per[re.sub(r"/iterations:.*", "", b["name"])] = max(b.get("per", 1), 1)
    dumps = {}
    for file in os.listdir(out):
        if re.fullmatch(r"cg\.out\.\d+", file):
            tag, totals, functions = parse_dump(os.path.join(out, file), program, files)
            label, _, its = tag.rpartition(" ")
            if its != "warm":
                dumps.setdefault(label, {})[int(its)] = (totals, functions)
    result, by_function = {}, {}
    for label, runs in dumps.items():
        (k, (small, small_fn)), (k2, (large, large_fn)) = sorted(runs.items())
        ops = (k2 - k) * per[label]
        result[label] = {p: (large[p] - small[p]) / ops for p in PARTS}
        by_function[label] = {f: (large_fn.get(f, 0) - small_fn.get(f, 0)) / ops for f in set(large_fn) | set(small_fn)}
    for label in (name, "baseline/" + name):
        if label not in result:
            sys.exit(f"{name}: no counts for {label}")
    return result, by_function


def total(c):
    return sum(c.values())


def print_table(rows):
    header = ["case", "instructions/op", "ratio"] + [PART_TITLES[p] for p in PARTS]
    lines = []
    for name, counts in rows:
        for label in (name, "baseline/" + name):
            c = counts[label]
            ratio = f"{total(c) / total(counts['baseline/' + name]):.2f}x" if label == name else ""
            lines.append([label, f"{total(c):,.1f}", ratio] + [f"{c[p]:,.1f}" for p in PARTS])
    widths = [max(len(r[i]) for r in lines + [header]) for i in range(len(header))]
    cell = lambda r: "| " + " | ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in
                                       enumerate(zip(r, widths))) + " |"
    print(cell(header))
    print("|" + "|".join("-" * (w + 1) + ("-" if i == 0 else ":") for i, w in enumerate(widths)) + "|")
    for r in lines:
        print(cell(r))


# The goals: (description, case pattern, test of (module counts, baseline
# counts), the figure compared).
GOALS = [
    ("cached node display at most 2x the baseline", r"^display/N=(100|10000)/",
     lambda m, b: total(m) <= 2 * total(b), lambda m, b: total(m) / total(b), "{:.2f}x"),
    ("cached node display: the module's own share at most 250", r"^display/N=(100|10000)/",
     lambda m, b: m["module"] <= 250, lambda m, b: m["module"], "{:.0f}"),
    ("getCacheValue hits and misses at most 2x the baseline", r"^get_cache_value_",
     lambda m, b: total(m) <= 2 * total(b), lambda m, b: total(m) / total(b), "{:.2f}x"),
    ("nearest_palette_icon_name no more than the baseline", r"^nearest_palette_icon_name$",
     lambda m, b: total(m) <= total(b), lambda m, b: total(m) / total(b), "{:.2f}x"),
]


def print_goals(rows):
    """One line a goal: the cases counted, the range of the figure, met or missed."""
    print()
    print("| goal | cases counted | measured | |")
    print("|---|---:|---:|---|")
    for text, pattern, test, figure, form in GOALS:
        hits = [(figure(c[n], c["baseline/" + n]), test(c[n], c["baseline/" + n])) for n, c in rows
                if re.search(pattern, n)]
        if not hits:
            continue
        low, high = min(f for f, _ in hits), max(f for f, _ in hits)
        shown = form.format(low) if form.format(low) == form.format(high) else f"{form.format(low)} to {form.format(high)}"
        met = sum(ok for _, ok in hits)
        verdict = "met" if met == len(hits) else ("missed" if met == 0 else f"met in {met} of {len(hits)}")
        print(f"| {text} | {len(hits)} | {shown} | {verdict} |")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--cases", default="", help="regular expression selecting the cases (default: all)")
    ap.add_argument("--jobs", type=int, default=2, help="callgrind processes at once (default 2)")
    ap.add_argument("--iterations", type=int, default=2000, help="K of a per-operation case (default 2000)")
    ap.add_argument("--functions", type=int, default=0, metavar="N",
                    help="also list each case's N costliest functions per operation")
    args = ap.parse_args()
    program = os.path.realpath(os.path.join(args.build, "bin", "vek_bench"))
    cases = list_cases(program, args.cases)
    files = defining_files(program)
    if not cases:
        sys.exit(f"no case matches {args.cases!r}")
    with tempfile.TemporaryDirectory() as workdir, ThreadPoolExecutor(max_workers=max(args.jobs, 1)) as pool:
        counted = list(pool.map(lambda n: count_case(program, files, n, args.iterations, workdir), cases))
    rows = [(name, c[0]) for name, c in zip(cases, counted)]
    print_table(rows)
    print_goals(rows)
    if args.functions > 0:
        for name, (_, by_function) in zip(cases, counted):
            for label in (name, "baseline/" + name):
                print(f"\n{label}:")
                top = sorted(by_function[label].items(), key=lambda kv: -abs(kv[1]))[:args.functions]
                for (part, function), cost in top:
                    print(f"  {cost:9.1f}  {PART_TITLES[part]:15}  {function[:110]}")


if __name__ == "__main__":
    main()
