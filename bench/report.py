"""The table of one benchmark run, and the data of its scaling chart.

Each case "X" is paired with "baseline/X". Cases that treat N objects an
operation ("per" > 1) are shown per object.
"""
import json
import re
import sys

results, outdir = sys.argv[1], sys.argv[2]
runs = [b for b in json.load(open(results))["benchmarks"] if b.get("run_type", "iteration") == "iteration"]


def name_of(b):
    return re.sub(r"/(min_time|iterations):[^/]*", "", b["name"])


def ns(b):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
    return b["real_time"] * scale / max(b.get("per", 1), 1)


by_name = {name_of(b): b for b in runs}
rows = []
for name, b in by_name.items():
    if name.startswith("baseline/"):
        continue
    base = by_name.get("baseline/" + name)
    rows.append((name, b, base))


def fmt_time(t):
    return f"{t:,.1f} ns" if t < 1e4 else f"{t / 1e3:,.1f} us"


def fmt_num(v, digits=1):
    return "" if v is None else f"{v:.{digits}f}"


header = ["case", "time/op", "baseline time/op", "ratio", "allocs/op", "bytes/object"]
table = []
for name, b, base in rows:
    per = b.get("per", 1)
    label = name + (" (per object)" if per > 1 else "")
    t = ns(b)
    tb = ns(base) if base else None
    allocs = b.get("allocs")
    if allocs is not None and per > 1:
        allocs = allocs / per
        allocs_text = f"{allocs:.2f}/object"
    else:
        allocs_text = fmt_num(allocs, 2)
    bytes_text = ""
    if "bytes_per_obj" in b:
        bytes_text = f"{b['bytes_per_obj']:.1f}"
        if "bytes_beyond_arrays" in b:
            bytes_text += f" ({b['bytes_beyond_arrays']:.1f} beyond the arrays)"
    if "slots_per_record" in b:
        bytes_text = f"{b['slots_per_record']:.2f} slots/record"
    table.append([label, fmt_time(t), fmt_time(tb) if tb else "", f"{t / tb:.2f}x" if tb else "", allocs_text,
                  bytes_text])

widths = [max(len(r[i]) for r in table + [header]) for i in range(len(header))]
line = lambda r: "| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |"
print(line(header))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in table:
    print(line(r))

# Scaling data: time per op against N, and against D at the largest N.
def series(pattern, key):
    points = []
    for name, b in by_name.items():
        m = re.fullmatch(pattern, name)
        if m:
            points.append((int(m.group(key)), ns(b)))
    return sorted(points)


plots = {
    "display_D1": r"display/N=(?P<n>\d+)/D=1",
    "display_D1_base": r"baseline/display/N=(?P<n>\d+)/D=1",
    "hit_id": r"get_cache_value_hit/by_identity/N=(?P<n>\d+)",
    "hit_id_base": r"baseline/get_cache_value_hit/by_identity/N=(?P<n>\d+)",
    "miss_id": r"get_cache_value_miss/by_identity/N=(?P<n>\d+)",
    "set_colouring": r"set_colouring/N=(?P<n>\d+)",
    "set_colouring_base": r"baseline/set_colouring/N=(?P<n>\d+)",
    "set_values": r"set_values/N=(?P<n>\d+)",
    "purge": r"purge_half/N=(?P<n>\d+)",
}
for file, pattern in plots.items():
    with open(f"{outdir}/{file}.dat", "w") as f:
        for x, y in series(pattern, "n"):
            f.write(f"{x} {y}\n")
for file, pattern in {"display_D": r"display/N=1000000/D=(?P<d>\d+)",
                      "display_D_base": r"baseline/display/N=1000000/D=(?P<d>\d+)"}.items():
    with open(f"{outdir}/{file}.dat", "w") as f:
        for x, y in series(pattern, "d"):
            f.write(f"{x} {y}\n")
