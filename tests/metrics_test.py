#!/usr/bin/env python3
"""--format=openmetrics through the real binary, read back by
prometheus_client's OpenMetrics parser and its Prometheus text parser (the
textfile collector's), and by promtool where it is installed.
Usage: metrics_test.py BINARY SOURCE_DIR [unittest options]"""
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

try:
    import prometheus_client
except ImportError:
    # Debian's package, when another Python than Debian's runs the tests.
    sys.path.append("/usr/lib/python3/dist-packages")
    import prometheus_client
from prometheus_client.openmetrics.parser import text_string_to_metric_families as openmetrics
from prometheus_client.parser import text_string_to_metric_families as prometheus_text

import counts_test
from counts_test import Board, counts, date

SOURCE = None


def kind_keys():
    """The keys of the kinds table, in its order."""
    with open(os.path.join(SOURCE, "tally", "event_kinds.h")) as header:
        text = header.read()
    return re.findall(r'\{&UsageTallies::\w+, "[^"]*", "([^"]+)"\}', text)


class MetricsTest(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.addCleanup(self.board.close)
        self.keys = kind_keys()
        self.assertEqual(len(self.keys), len(counts_test.KEYS))

    def metrics_of(self, *arguments, errors=b""):
        result = self.board.run("--format=openmetrics", *arguments)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, errors)
        text = result.stdout.decode("utf-8")
        self.assert_well_formed(text)
        return text

    def assert_well_formed(self, text):
        lines = text.split("\n")
        self.assertEqual(lines[-2:], ["# EOF", ""], "the last line is not # EOF")
        self.assertNotIn("# EOF", lines[:-2])
        families = list(openmetrics(text))
        for family in families:
            self.assertTrue(family.name.startswith("tallyboard_"), family.name)
            self.assertEqual(family.type, "gauge", family.name)
            self.assertNotEqual(family.documentation, "", family.name)
            self.assertIn(f"# HELP {family.name} {family.documentation}\n", text)
            self.assertIn(f"# TYPE {family.name} gauge\n", text)
            for sample in family.samples:
                self.assertIsNone(sample.timestamp, sample)
        # The textfile collector refuses a file with a timestamp: no sample
        # line holds more than its name, labels and value.
        for line in lines[:-2]:
            if not line.startswith("#"):
                self.assertRegex(line, r'^[a-z_]+(\{[^}]*\})? [0-9]+$')
        prometheus_families = {f.name: f.samples for f in prometheus_text(text)}
        self.assertEqual(prometheus_families, {f.name: f.samples for f in families})

    def samples(self, text):
        return {(s.name, tuple(sorted(s.labels.items()))): s.value
                for f in openmetrics(text) for s in f.samples}

    def expected(self, entry, period, day_log_read):
        labels = (("complete", str(entry["complete"]).lower()), ("period", period))
        wanted = {("tallyboard_logs_read", labels): len(entry["logs"]),
                  ("tallyboard_logs_unreadable", labels): len(entry.get("unreadable", [])),
                  ("tallyboard_day_log_read", ()): day_log_read}
        for key in self.keys:
            if entry["counts"] is not None:
                wanted[("tallyboard_events", tuple(sorted(labels + (("kind", key),))))] = \
                    entry["counts"][key]
        return wanted

    def test_the_last_periods_counts_are_those_of_the_json_labelled_by_kind_and_period(self):
        last = date("2026-12-22")
        for back, tallies in [(40, counts(callers=9)), (8, counts(doors=2)),
                              (1, counts(callers=2, uploads=1)),
                              (0, counts(callers=40000, carrier_drops=1, doors=2, messages=3,
                                         downloads=4, uploads=5, new_users=6))]:
            self.board.write_log(last - datetime.timedelta(back), tallies)
        for day, table in [("2026-12-22", ()), ("2026-12-22", ("--days=3",)),
                           ("2026-12-22", ("--weeks=2",)), ("2026-12-22", ("--months=2",)),
                           ("2026-12-22", ("--years=2",)),
                           ("2026-12-20", ("--weeks=1",))]:
            with self.subTest(day=day, table=table):
                arguments = ("--date=" + day, *table)
                document = self.board.run("--format=json", *arguments)
                entries = counts_test.json.loads(document.stdout)
                entry = entries["entries"][-1]
                text = self.metrics_of(*arguments)
                day_log_read = int(date(day) in self.board.logs)
                self.assertEqual(self.samples(text),
                                 self.expected(entry, entries["period"], day_log_read))
                kinds = [s.labels["kind"] for f in openmetrics(text) for s in f.samples
                         if f.name == "tallyboard_events"]
                self.assertEqual(kinds, self.keys, "in the table's order")

    def test_a_day_without_its_log_has_no_counts_and_says_so(self):
        self.board.write_log(date("2026-12-21"), counts(callers=3))
        os.mkdir(os.path.join(self.board.path, "122426.LOG"))
        day = {"complete": True, "logs": [], "counts": None}
        week = {"complete": False, "logs": ["122126.LOG"], "counts": counts(callers=3)}
        # The week over, its unreadable log left out of counts that are still shown.
        partial = dict(week, complete=True, unreadable=["122426.LOG"])
        unreadable_day = dict(day, unreadable=["122426.LOG"])
        for arguments, entry, period, errors in [
                (("--date=2026-12-22",), day, "day", b""),
                (("--date=2026-12-30", "--days=3"), day, "day", b""),
                (("--date=2026-12-22", "--weeks=1"), week, "week", b""),
                (("--date=2026-12-24",), unreadable_day, "day",
                 b"tallyboard: Cannot read log file 122426.LOG: Is a directory; "
                 b"the period has no counts\n"),
                (("--date=2026-12-24", "--days=2"), unreadable_day, "day",
                 b"tallyboard: Cannot read log file 122426.LOG: Is a directory; "
                 b"the period has no counts\n"),
                (("--date=2026-12-27", "--weeks=1"), partial, "week",
                 b"tallyboard: Cannot read log file 122426.LOG: Is a directory; "
                 b"the period's counts leave it out\n"),
        ]:
            with self.subTest(arguments=arguments):
                text = self.metrics_of(*arguments, errors=errors)
                self.assertEqual(self.samples(text), self.expected(entry, period, 0))
                # Into a file as well: written, not left as it was.
                prom = os.path.join(self.board.path, "tallyboard.prom")
                with open(prom, "w") as old:
                    old.write("# EOF\n")
                result = self.board.run("--format=openmetrics", "-o", prom, *arguments)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", errors))
                with open(prom) as written:
                    self.assertEqual(written.read(), text)

    @unittest.skipUnless(shutil.which("promtool"), "promtool is not installed")
    def test_promtool_finds_nothing_to_say(self):
        self.board.write_log(date("2026-12-22"), counts(callers=3, doors=1))
        for arguments in [("--date=2026-12-22",), ("--date=2026-12-23", "--weeks=2")]:
            text = self.metrics_of(*arguments)
            check = subprocess.run(["promtool", "check", "metrics"], input=text.encode(),
                                   capture_output=True)
            self.assertEqual((check.returncode, check.stdout, check.stderr), (0, b"", b""))


if __name__ == "__main__":
    counts_test.BINARY = os.path.abspath(sys.argv.pop(1))
    SOURCE = sys.argv.pop(1)
    unittest.main()
