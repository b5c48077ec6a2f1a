"""Instructions per operation of every benchmark case beside its baseline.

Runs each case of vek_bench in counting mode (VEK_BENCH_COUNT, see
BenchRegistry.h) under callgrind, one process a case and its baseline, and
prints one table: instructions per operation (per object for batch cases)
split by where they run, then the project's goals marked met or missed.

    python3 bench/count.py BUILD_DIR [--cases REGEX] [--jobs J] [--iterations K]
                           [--check-budgets | --update-budgets] [--budgets FILE]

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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import budgets as budget_file  # noqa: E402  (beside this file)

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
    """(tag, {part: self instructions}, {(part, function): self instructions},
    {(caller part, caller function, callee part, callee function): [calls, inclusive instructions]}) of one
    callgrind dump."""
    names = {"ob": {}, "fl": {}, "fn": {}}
    kind_of = {"ob": "ob", "cob": "ob", "fl": "fl", "fi": "fl", "fe": "fl", "cfi": "fl", "cfl": "fl",
               "fn": "fn", "cfn": "fn"}
    totals = dict.fromkeys(PARTS, 0)
    functions = {}
    arcs = {}
    obj, source, function, tag, summary, listed = "", "", "", None, None, None
    callee = None  # (part, function, count) of the call whose inclusive cost comes next
    cob, cfi, cfn = None, None, None
    fn_source = ""
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            head = line[0]
            if head.isdigit() or head in "+-*":
                if callee is not None:  # the inclusive cost of the call just named
                    caller = part_of(obj, files.get(re.sub(r"'\d+$", "", function), fn_source), program, function)
                    key = (caller, function, callee[0], callee[1])
                    arc = arcs.setdefault(key, [0, 0])
                    arc[0] += callee[2]
                    arc[1] += int(line.split()[-1])
                    callee = None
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
                    fn_source = value
                elif key in ("fi", "fe"):
                    source = value
                elif key == "fn":
                    function = value
                    fn_source = source
                elif key == "cob":
                    cob = value
                elif key in ("cfi", "cfl"):
                    cfi = value
                elif key == "cfn":
                    cfn = value
            elif key == "calls":
                target_obj = cob if cob is not None else obj
                target_fn = cfn or ""
                target_file = files.get(re.sub(r"'\d+$", "", target_fn), cfi if cfi is not None else source)
                callee = (part_of(target_obj, target_file, program, target_fn), target_fn, int(value.split()[0]))
                cob, cfi, cfn = None, None, None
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
    return tag, totals, functions, arcs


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
            tag, totals, functions, arcs = parse_dump(os.path.join(out, file), program, files)
            label, _, its = tag.rpartition(" ")
            if its != "warm":
                dumps.setdefault(label, {})[int(its)] = (totals, functions, arcs)
    result, by_function, by_arc = {}, {}, {}
    for label, runs in dumps.items():
        (k, (small, small_fn, small_arc)), (k2, (large, large_fn, large_arc)) = sorted(runs.items())
        ops = (k2 - k) * per[label]
        result[label] = {p: (large[p] - small[p]) / ops for p in PARTS}
        by_function[label] = {f: (large_fn.get(f, 0) - small_fn.get(f, 0)) / ops for f in set(large_fn) | set(small_fn)}
        by_arc[label] = {a: [(large_arc.get(a, [0, 0])[i] - small_arc.get(a, [0, 0])[i]) / ops for i in (0, 1)]
                         for a in set(large_arc) | set(small_arc)}
    for label in (name, "baseline/" + name):
        if label not in result:
            sys.exit(f"{name}: no counts for {label}")
    return result, by_function, by_arc


def total(c):
    return sum(c.values())


# The simulated caches of --cache: callgrind's first level (32 KiB, 8-way, 64-byte lines, apart for
# instructions and data) and its last level, the size of this machine's L3 (32 MiB, 16-way).
CACHE_OPTIONS = ["--I1=32768,8,64", "--D1=32768,8,64", "--LL=33554432,16,64"]
CACHE_CASES = r"^(display/N=1000000/|get_cache_value_(hit|miss)/by_(identity|object)/N=1000000$)"


def dump_events(path):
    """(tag, {event: count}) of one callgrind dump, from its summary line."""
    events, tag, summary = None, None, None
    with open(path) as f:
        for line in f:
            if line.startswith("events:"):
                events = line.split()[1:]
            elif line.startswith("desc: Trigger: Client Request: "):
                tag = line[len("desc: Trigger: Client Request: "):].rstrip("\n")
            elif line.startswith("summary:"):
                summary = [int(v) for v in line.split()[1:]]
    if events is None or summary is None:
        sys.exit(f"{path}: no events")
    summary += [0] * (len(events) - len(summary))  # trailing zero counts are left out
    return tag, dict(zip(events, summary))


def cache_case(program, name, iterations, workdir):
    """{label: {event: per operation}} for the case and its baseline, under the cache simulation. Each runs in
    a process of its own: run after the case in one process, the baseline would find in the cache the lines the
    case had just brought in (both walk the same objects in the same order)."""
    result = {}
    for label in (name, "baseline/" + name):
        out = os.path.join(workdir, re.sub(r"[^A-Za-z0-9]+", "_", label))
        os.makedirs(out, exist_ok=True)
        env = dict(os.environ, VEK_BENCH_COUNT=str(iterations))
        cmd = ["valgrind", "--tool=callgrind", "--cache-sim=yes"] + CACHE_OPTIONS + [
            "--collect-atstart=no", "--dump-line=no", f"--callgrind-out-file={out}/cg.out", program,
            f"--benchmark_filter=^{re.escape(label)}/iterations:",
            f"--benchmark_out={out}/results.json", "--benchmark_out_format=json"]
        run = subprocess.run(cmd, env=env, capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"{label}: vek_bench failed under callgrind\n{run.stderr[-3000:]}")
        per = {re.sub(r"/iterations:.*", "", b["name"]): max(b.get("per", 1), 1)
               for b in json.load(open(f"{out}/results.json"))["benchmarks"]}
        runs = {}
        for file in os.listdir(out):
            if re.fullmatch(r"cg\.out\.\d+", file):
                tag, events = dump_events(os.path.join(out, file))
                tagged, _, its = tag.rpartition(" ")
                if its != "warm" and tagged == label:
                    runs[int(its)] = events
        if len(runs) != 2:
            sys.exit(f"{label}: no cache counts")
        (k, small), (k2, large) = sorted(runs.items())
        result[label] = {e: (large[e] - small.get(e, 0)) / ((k2 - k) * per[label]) for e in large}
    return result


def last_level(events):
    return events.get("ILmr", 0) + events.get("DLmr", 0) + events.get("DLmw", 0)


def first_level(events):
    return events.get("I1mr", 0) + events.get("D1mr", 0) + events.get("D1mw", 0)


def print_cache(cases, counted):
    print("simulated caches: " + " ".join(CACHE_OPTIONS) + " (size in bytes, ways, line bytes)")
    print()
    print("| case | last-level misses/op | baseline | beyond the baseline | first-level misses/op | baseline |"
          " goal: at most the baseline's + 1 |")
    print("|---|---:|---:|---:|---:|---:|---|")
    for name, c in zip(cases, counted):
        m, b = c[name], c["baseline/" + name]
        verdict = "met" if last_level(m) <= last_level(b) + 1 else "missed"
        print(f"| {name} | {last_level(m):.2f} | {last_level(b):.2f} | {last_level(m) - last_level(b):+.2f} | "
              f"{first_level(m):.2f} | {first_level(b):.2f} | {verdict} |")


PRESCRIBED = os.path.join(ROOT, "bench", "prescribed-calls.txt")
SHARES = ["prescribed", "optional", "own", "harness"]
SHARE_TITLES = {"prescribed": "prescribed host calls", "optional": "optional host calls", "own": "module's own",
                "harness": "harness"}


def load_prescribed(path=PRESCRIBED):
    """[(entry point, case pattern, [(calls an operation, [functions])])] from the checked-in list."""
    entries = []
    for raw in open(path):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        if words[0] == "entry":
            entries.append((words[1], words[2], []))
        else:
            entries[-1][2].append((float(words[0]), words[1:]))
    return entries


def base_name(function):
    """The function's qualified name without its parameters, clone marks or recursion mark."""
    f = re.sub(r" \[clone [^]]*\]", "", re.sub(r"'\d+$", "", function))
    depth = 0
    for i, ch in enumerate(f):
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif ch == "(" and depth == 0 and i > 0 and not f[:i].endswith("operator"):
            return f[:i]
    return f


def named(listed, function):
    """A listed name ("Class::op", or "::op" for that operation of any class) against a function."""
    base = base_name(function)
    return base.endswith(listed) if listed.startswith("::") else base == listed


def split_case(counts, arcs, entry):
    """{share: instructions per operation}, {host function: (share, calls, instructions)} of a module case:
    the host calls its entry point must make, the other host calls it makes, its own instructions (host header
    code inlined into it, and the C and C++ library calls it makes, included) and the harness's."""
    called = {}  # host (or benchmark host object) function the module calls: [calls, net inclusive]
    own = counts["module"]
    for (caller, _, callee_part, callee), (calls, incl) in arcs.items():
        if caller != "module":
            continue
        if callee_part in ("host", "bench"):
            c = called.setdefault(callee, [0.0, 0.0])
            c[0] += calls
            c[1] += incl
        elif callee_part == "libs":
            own += incl
    # A module function the host calls back (a hash table's hash and compare) is the module's own: its
    # cost leaves the host function that the module called and that reached it.
    below = {}
    for (caller, caller_fn, callee_part, callee), _ in arcs.items():
        if caller in ("host", "bench") and callee_part in ("host", "bench", "libs"):
            below.setdefault(caller_fn, set()).add(callee)
    for (caller, caller_fn, callee_part, _), (_, incl) in arcs.items():
        if caller not in ("host", "bench") or callee_part != "module" or caller_fn.startswith("std::_Function"):
            continue
        for h in sorted(called, key=lambda f: -called[f][1]):
            seen, todo = set(), [h]
            while todo and caller_fn not in seen:
                f = todo.pop()
                if f not in seen:
                    seen.add(f)
                    todo.extend(below.get(f, ()))
            if caller_fn in seen:
                called[h][1] -= incl
                break
    shares = dict.fromkeys(SHARES, 0.0)
    detail = {}
    left = {f: list(v) for f, v in called.items()}
    for allowed, functions in (entry[2] if entry else []):
        hits = [f for f in left if any(named(n, f) for n in functions)]
        first = [f for f in hits if named(functions[0], f) and left[f][0] > 0] or [f for f in hits if left[f][0] > 0]
        if not first:
            continue
        price = sum(left[f][1] for f in first) / sum(left[f][0] for f in first)
        budget = allowed
        for f in sorted(hits, key=lambda f: f not in first):
            take = min(budget, left[f][0])
            budget -= take
            # A listed function at its own price a call, another that makes the same call at the listed one's.
            own_price = left[f][1] / left[f][0] if named(functions[0], f) and left[f][0] > 0 else price
            cost = min(take * own_price, left[f][1])
            shares["prescribed"] += cost
            detail.setdefault(f, [0.0, 0.0, 0.0, 0.0])
            detail[f][0] += take
            detail[f][1] += cost
            left[f][0] -= take
            left[f][1] -= cost
    for f, (calls, incl) in left.items():
        if abs(incl) < 1e-9 and abs(calls) < 1e-9:
            continue
        shares["optional"] += incl
        detail.setdefault(f, [0.0, 0.0, 0.0, 0.0])
        detail[f][2] += calls
        detail[f][3] += incl
    shares["own"] = own
    shares["harness"] = total(counts) - shares["prescribed"] - shares["optional"] - own
    return shares, detail


def entry_for(name, entries):
    return next((e for e in entries if re.search(e[1], name)), None)


def print_split(rows, arcs_of, entries):
    """One line a case that has a list of prescribed calls: the four shares and what lies beyond the floor."""
    print()
    print("| case | entry point | instructions/op | " + " | ".join(SHARE_TITLES[s] for s in SHARES) +
          " | beyond the prescribed calls |")
    print("|---|---|---:|" + "---:|" * (len(SHARES) + 1))
    for name, counts in rows:
        entry = entry_for(name, entries)
        if not entry:
            continue
        shares, _ = split_case(counts[name], arcs_of[name][name], entry)
        print(f"| {name} | {entry[0]} | {total(counts[name]):,.1f} | " +
              " | ".join(f"{shares[s]:,.1f}" for s in SHARES) +
              f" | {shares['optional'] + shares['own']:,.1f} |")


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
# counts, shares), the figure compared). "Beyond the prescribed calls" is the
# module's own share with the host calls it makes of its own choosing.
def beyond(sh):
    return sh["optional"] + sh["own"]


GOALS = [
    ("cached node display at most 2x the baseline (information: see the floor)", r"^display/N=(100|10000)/",
     lambda m, b, sh: total(m) <= 2 * total(b), lambda m, b, sh: total(m) / total(b), "{:.2f}x"),
    ("cached node display: the floor (prescribed host calls) against 2x the baseline", r"^display/N=(100|10000)/",
     lambda m, b, sh: sh["prescribed"] <= 2 * total(b), lambda m, b, sh: sh["prescribed"] / total(b), "{:.2f}x"),
    ("cached node display: the module's share beyond the prescribed calls at most 250", r"^display/N=(100|10000)/",
     lambda m, b, sh: beyond(sh) <= 250, lambda m, b, sh: beyond(sh), "{:.0f}"),
    ("getCacheValue hits and misses at most 2x the baseline (information: see the floor)", r"^get_cache_value_",
     lambda m, b, sh: total(m) <= 2 * total(b), lambda m, b, sh: total(m) / total(b), "{:.2f}x"),
    ("getCacheValue: the floor (prescribed host calls) against 2x the baseline", r"^get_cache_value_",
     lambda m, b, sh: sh["prescribed"] <= 2 * total(b), lambda m, b, sh: sh["prescribed"] / total(b), "{:.2f}x"),
    ("getCacheValue hit: the module's share beyond the prescribed calls at most 120", r"^get_cache_value_hit/",
     lambda m, b, sh: beyond(sh) <= 120, lambda m, b, sh: beyond(sh), "{:.0f}"),
    ("getCacheValue miss: the module's share beyond the prescribed calls at most 90", r"^get_cache_value_miss/",
     lambda m, b, sh: beyond(sh) <= 90, lambda m, b, sh: beyond(sh), "{:.0f}"),
    ("nearest_palette_icon_name no more than the baseline", r"^nearest_palette_icon_name$",
     lambda m, b, sh: total(m) <= total(b), lambda m, b, sh: total(m) / total(b), "{:.2f}x"),
    ("display, colouring and reset flat in W registered windows (within 10% of W=1)", r"_in_windows/W=",
     None, None, "{:+.1%}"),
]


def print_goals(rows, arcs_of, entries):
    """One line a goal: the cases counted, the range of the figure, met or missed."""
    print()
    print("| goal | cases counted | measured | |")
    print("|---|---:|---:|---|")
    by_name = dict(rows)
    for text, pattern, test, figure, form in GOALS:
        hits = []
        for n, c in rows:
            if not re.search(pattern, n):
                continue
            if test is None:  # flat in W: each case against the same case at W=1
                first = re.sub(r"/W=\d+$", "/W=1", n)
                if first == n or first not in by_name:
                    continue
                change = total(c[n]) / total(by_name[first][first]) - 1
                hits.append((change, abs(change) <= 0.10))
                continue
            sh, _ = split_case(c[n], arcs_of[n][n], entry_for(n, entries))
            hits.append((figure(c[n], c["baseline/" + n], sh), test(c[n], c["baseline/" + n], sh)))
        if not hits:
            continue
        low, high = min(f for f, _ in hits), max(f for f, _ in hits)
        shown = form.format(low) if form.format(low) == form.format(high) else f"{form.format(low)} to {form.format(high)}"
        met = sum(ok for _, ok in hits)
        verdict = "met" if met == len(hits) else ("missed" if met == 0 else f"met in {met} of {len(hits)}")
        print(f"| {text} | {len(hits)} | {shown} | {verdict} |")


def print_floor_functions(rows, arcs_of, entries):
    """For each case with a list: the host functions the module calls, prescribed and optional."""
    for name, counts in rows:
        entry = entry_for(name, entries)
        if not entry:
            continue
        _, detail = split_case(counts[name], arcs_of[name][name], entry)
        print(f"\n{name} ({entry[0]}): host calls, per operation")
        for f, (pc, pi, oc, oi) in sorted(detail.items(), key=lambda kv: -(kv[1][1] + kv[1][3])):
            if abs(pi) + abs(oi) < 0.05:
                continue
            print(f"  prescribed {pc:4.1f} x {pi:7.1f}   optional {oc:4.1f} x {oi:7.1f}   {base_name(f)[:90]}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--cases", default="", help="regular expression selecting the cases (default: all)")
    ap.add_argument("--jobs", type=int, default=2, help="callgrind processes at once (default 2)")
    ap.add_argument("--iterations", type=int, default=2000, help="K of a per-operation case (default 2000)")
    ap.add_argument("--functions", type=int, default=0, metavar="N",
                    help="also list each case's N costliest functions per operation")
    ap.add_argument("--cache", action="store_true",
                    help="count cache misses under callgrind's cache simulation instead (default cases: "
                         "display at N=10^6, getCacheValue at 10^6 records)")
    ap.add_argument("--check-budgets", action="store_true",
                    help="fail when a count is more than 2%% above its budget in the budgets file (default "
                         "cases: those the file names)")
    ap.add_argument("--update-budgets", action="store_true",
                    help="set the budgets of the rows counted to their counts (default cases: those the file names)")
    ap.add_argument("--budgets", default=os.path.join(ROOT, "bench", "budgets.txt"),
                    help="the budgets file (default bench/budgets.txt)")
    args = ap.parse_args()
    if args.check_budgets and args.update_budgets:
        ap.error("--check-budgets and --update-budgets exclude each other")
    program = os.path.realpath(os.path.join(args.build, "bin", "vek_bench"))
    if args.cache:
        cases = list_cases(program, args.cases or CACHE_CASES)
        with tempfile.TemporaryDirectory() as workdir, ThreadPoolExecutor(max_workers=max(args.jobs, 1)) as pool:
            counted = list(pool.map(lambda n: cache_case(program, n, args.iterations, workdir), cases))
        print_cache(cases, counted)
        return
    budgeting = args.check_budgets or args.update_budgets
    budgets, budget_text = {}, ""
    if budgeting:
        if os.path.exists(args.budgets):
            with open(args.budgets) as f:
                budget_text = f.read()
        elif args.check_budgets:
            sys.exit(f"no budgets file {args.budgets}")
        try:
            budgets = budget_file.parse(budget_text)
        except ValueError as e:
            sys.exit(f"{args.budgets}: {e}")
    from_file = budgeting and not args.cases
    if from_file and not budgets:
        sys.exit(f"{args.budgets} names no case: give --cases")
    pattern = "^(" + "|".join(re.escape(n) for n in budget_file.cases_of(budgets)) + ")$" if from_file else args.cases
    cases = list_cases(program, pattern)
    files = defining_files(program)
    if not cases:
        sys.exit(f"no case matches {pattern!r}")
    with tempfile.TemporaryDirectory() as workdir, ThreadPoolExecutor(max_workers=max(args.jobs, 1)) as pool:
        counted = list(pool.map(lambda n: count_case(program, files, n, args.iterations, workdir), cases))
    rows = [(name, c[0]) for name, c in zip(cases, counted)]
    arcs_of = {name: c[2] for name, c in zip(cases, counted)}
    entries = load_prescribed()
    print_table(rows)
    print_split(rows, arcs_of, entries)
    print_goals(rows, arcs_of, entries)
    if budgeting:
        counted_totals = {label: total(c[label]) for name, c in rows for label in (name, "baseline/" + name)}
        compared = budget_file.compare(counted_totals, budgets, every_budget=from_file)
        budget_file.print_comparison(compared)
        if args.update_budgets:
            with open(args.budgets, "w") as f:
                f.write(budget_file.update(budget_text, counted_totals))
            print(f"\nbudgets of {len(counted_totals)} rows written to {args.budgets}", file=sys.stderr)
    if args.functions > 0:
        print_floor_functions(rows, arcs_of, entries)
        for name, (_, by_function, _) in zip(cases, counted):
            for label in (name, "baseline/" + name):
                print(f"\n{label}:")
                top = sorted(by_function[label].items(), key=lambda kv: -abs(kv[1]))[:args.functions]
                for (part, function), cost in top:
                    print(f"  {cost:9.1f}  {PART_TITLES[part]:15}  {function[:110]}")
    if args.check_budgets:
        bad = budget_file.failed(compared)
        if bad:
            sys.exit(f"instruction budgets: {len(bad)} row(s) failed: " +
                     ", ".join(f"{name} ({verdict})" for name, _, _, verdict in bad) +
                     "; a justified rise is recorded as docs/benchmarks.md, Instruction budgets, says")
        print(f"instruction budgets: {len(compared)} rows, none more than "
              f"{budget_file.TOLERANCE:.0%} above its budget", file=sys.stderr)


if __name__ == "__main__":
    main()
