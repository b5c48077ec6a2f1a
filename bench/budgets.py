"""Instruction budgets: the most instructions per operation that each counted case may take.

bench/budgets.txt holds one row a case (and one a baseline): its name, its budget, and optionally
"exempt: WHY" for a count that moves without a code change (it is shown, never compared). A count more
than TOLERANCE above its budget fails the check. count.py reads and rewrites the file (--check-budgets,
--update-budgets); this module holds what they do, apart from counting, so that a test can run it on a
made-up table.
"""
import re
from dataclasses import dataclass

TOLERANCE = 0.02  # a count may exceed its budget by at most 2%

WITHIN, OVER, EXEMPT, NO_BUDGET, NOT_COUNTED = "within", "over", "exempt", "no budget", "not counted"
FAILING = (OVER, NO_BUDGET, NOT_COUNTED)


@dataclass
class Budget:
    value: float
    exempt: str = ""  # why the row is exempt; empty for a compared row


def parse(text):
    """{name: Budget} of a budgets file, in the file's order. Blank lines and lines starting with # are
    comments."""
    budgets = {}
    for number, line in enumerate(text.splitlines(), 1):
        row = line.strip()
        if not row or row.startswith("#"):
            continue
        m = re.fullmatch(r"(\S+)\s+([0-9][0-9,]*(?:\.[0-9]*)?)(?:\s+exempt:\s*(.*))?", row)
        if not m or (m.group(3) is not None and not m.group(3).strip()):
            raise ValueError(f"budgets line {number}: expected NAME BUDGET [exempt: WHY], got {line!r}")
        if m.group(1) in budgets:
            raise ValueError(f"budgets line {number}: {m.group(1)} has a budget already")
        budgets[m.group(1)] = Budget(float(m.group(2).replace(",", "")), (m.group(3) or "").strip())
    return budgets


def compare(counted, budgets, every_budget=False, tolerance=TOLERANCE):
    """[(name, budget or None, count or None, verdict)]: each counted row against its budget, and, with
    every_budget, each budgeted row that was not counted (a case that no longer exists, say)."""
    rows = []
    for name, count in counted.items():
        budget = budgets.get(name)
        if budget is None:
            verdict = NO_BUDGET
        elif budget.exempt:
            verdict = EXEMPT
        elif count > budget.value * (1 + tolerance) + 1e-9:
            verdict = OVER
        else:
            verdict = WITHIN
        rows.append((name, budget, count, verdict))
    if every_budget:
        rows += [(name, b, None, EXEMPT if b.exempt else NOT_COUNTED) for name, b in budgets.items()
                 if name not in counted]
    return rows


def failed(rows):
    return [r for r in rows if r[3] in FAILING]


def format_row(name, budget):
    line = f"{name:<48} {budget.value:9.1f}"
    return line + (f"  exempt: {budget.exempt}" if budget.exempt else "")


def update(text, counted):
    """The budgets file's text with every counted row's budget set to its count: comments, order and
    exemptions stay, rows not counted stay as they were, and counted rows that had none are added at
    the end."""
    lines, seen = [], set()
    for line in text.splitlines():
        row = line.strip()
        if not row or row.startswith("#"):
            lines.append(line)
            continue
        name = row.split()[0]
        old = parse(line)[name]
        seen.add(name)
        lines.append(format_row(name, Budget(counted[name], old.exempt)) if name in counted else line)
    lines += [format_row(name, Budget(count)) for name, count in counted.items() if name not in seen]
    return "\n".join(lines) + "\n"


def cases_of(budgets):
    """The cases a budgets file names (a baseline is counted with its case)."""
    return [n for n in budgets if not n.startswith("baseline/")]


def print_comparison(rows, tolerance=TOLERANCE):
    print()
    print(f"| budgeted row | budget | counted | change | at most {tolerance:.0%} above its budget |")
    print("|---|---:|---:|---:|---|")
    for name, budget, count, verdict in rows:
        shown_budget = f"{budget.value:,.1f}" if budget else ""
        shown_count = f"{count:,.1f}" if count is not None else ""
        change = f"{count / budget.value - 1:+.1%}" if budget and count is not None and budget.value else ""
        print(f"| {name} | {shown_budget} | {shown_count} | {change} | {verdict} |")
