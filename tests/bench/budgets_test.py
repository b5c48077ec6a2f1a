"""The instruction budgets' check (bench/budgets.py) on a made-up table of counts."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import budgets  # noqa: E402

FILE = """# a comment that stays
case/a        100.0
baseline/case/a   50.0  exempt: moves with the heap

case/b      1,000.0
"""


def verdicts(counted, every_budget=False):
    rows = budgets.compare(counted, budgets.parse(FILE), every_budget)
    return {name: verdict for name, _, _, verdict in rows}


class Compare(unittest.TestCase):
    def test_a_rise_of_more_than_two_percent_fails_and_no_more_passes(self):
        for count, verdict in ((103.0, budgets.OVER), (102.1, budgets.OVER), (102.0, budgets.WITHIN),
                               (101.0, budgets.WITHIN), (60.0, budgets.WITHIN)):
            with self.subTest(count=count):
                rows = budgets.compare({"case/a": count}, budgets.parse(FILE))
                self.assertEqual(rows[0][3], verdict)
                self.assertEqual(bool(budgets.failed(rows)), verdict == budgets.OVER)

    def test_an_exempt_row_never_fails(self):
        for count in (10.0, 50.0, 51.5, 75.0, 1e9):
            with self.subTest(count=count):
                rows = budgets.compare({"baseline/case/a": count}, budgets.parse(FILE), every_budget=True)
                self.assertEqual(rows[0][3], budgets.EXEMPT)
                self.assertEqual([r[0] for r in budgets.failed(rows)], ["case/a", "case/b"])  # not counted

    def test_a_row_without_budget_fails_and_so_does_a_budget_not_counted_when_all_are_asked_for(self):
        self.assertEqual(verdicts({"case/a": 100.0, "case/new": 1.0}),
                         {"case/a": budgets.WITHIN, "case/new": budgets.NO_BUDGET})
        self.assertEqual(verdicts({"case/a": 100.0}, every_budget=True),
                         {"case/a": budgets.WITHIN, "baseline/case/a": budgets.EXEMPT,
                          "case/b": budgets.NOT_COUNTED})
        self.assertEqual(budgets.cases_of(budgets.parse(FILE)), ["case/a", "case/b"])


class File(unittest.TestCase):
    def test_parse_reads_budgets_and_exemptions_and_refuses_what_it_cannot_read(self):
        parsed = budgets.parse(FILE)
        self.assertEqual(parsed["case/b"], budgets.Budget(1000.0))
        self.assertEqual(parsed["baseline/case/a"], budgets.Budget(50.0, "moves with the heap"))
        for bad in ("case/a", "case/a many", "case/a 1 2", "case/a 1 exempt:", "case/a 1\ncase/a 2"):
            with self.subTest(bad=bad), self.assertRaises(ValueError):
                budgets.parse(bad)

    def test_update_sets_the_counted_rows_and_keeps_the_rest(self):
        text = budgets.update(FILE, {"case/a": 110.04, "baseline/case/a": 55.0, "case/new": 7.0})
        self.assertIn("# a comment that stays", text)
        self.assertEqual(budgets.parse(text), {"case/a": budgets.Budget(110.0),
                                               "baseline/case/a": budgets.Budget(55.0, "moves with the heap"),
                                               "case/b": budgets.Budget(1000.0),
                                               "case/new": budgets.Budget(7.0)})
        self.assertEqual(list(budgets.parse(text)), ["case/a", "baseline/case/a", "case/b", "case/new"])


if __name__ == "__main__":
    unittest.main()
