#!/usr/bin/env python3
"""The counts for other programs through the real binary, in scratch
directories of hand-made logs whose counts are known, read back by Python's
own JSON and CSV readers. Usage: counts_test.py BINARY [unittest options]"""
import csv
import datetime
import io
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

BINARY = None
FAKETIME = next((path for path in ("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                                   "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                                   "/usr/lib/faketime/libfaketime.so.1") if os.path.exists(path)),
                None)
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def table_rows(header, pattern):
    with open(os.path.join(SOURCE, header)) as text:
        return re.findall(pattern, text.read())


# The kinds' keys in the order of the kinds table, and the marker table's
# rows (marker, word that shuts it out, key): a kind added there is met here.
KEYS = table_rows("tally/event_kinds.h", r'\{&UsageTallies::\w+, "[^"]*", "([^"]+)"\}')
LABEL_OF = dict((key, label) for label, key in table_rows(
    "tally/event_kinds.h", r'\{&UsageTallies::\w+, "([^"]*)", "([^"]+)"\}'))
MARKERS = table_rows("logscan/marker_table.h", r'\{"([^"]+)", "([^"]*)", "(\w+)"\}')
# A line for each kind, from its first marker, and lines that hold a
# marker with the word that shuts it out, or a look-alike only.
LINE_OF = {key: next(text for text, _, fed in MARKERS if fed == key) + " 1\r\n" for key in KEYS}
NOISE = "".join(text + " " + unless + "\r\n" for text, unless, _ in MARKERS if unless)
NOISE += "-- waiting for call\r\n"

# Today for the runs whose days are all over: a period that holds today,
# or a day after it, is not over.
AFTER_EVERY_RANGE = "2030-06-01 10:00:00"


def environment(today=AFTER_EVERY_RANGE):
    """UTC, and the clock stopped at `today`, so that two runs read the same."""
    # A sanitized build wants its runtime first; the clock library comes first here.
    return dict(os.environ, TZ="UTC", LD_PRELOAD=FAKETIME, FAKETIME=today,
                FAKETIME_DONT_FAKE_MONOTONIC="1",
                ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "verify_asan_link_order=0"))


def counts(**given):
    return {key: given.get(key, 0) for key in KEYS}


def log_name(day):
    return day.strftime("%m%d%y") + ".LOG"


def iso(day):
    return day.isoformat()


class Board:
    """A scratch directory of logs, with what each day's log holds."""

    def __init__(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.path = self.scratch.name
        self.logs = {}  # day: (name, counts)
        self.unreadable = {}  # day: (name, reason)

    def close(self):
        self.scratch.cleanup()

    def write_log(self, day, tallies, name=None):
        name = name or log_name(day)
        text = NOISE + "".join(LINE_OF[key] * n for key, n in tallies.items())
        with open(os.path.join(self.path, name), "w", newline="") as log:
            log.write(text)
        self.logs[day] = (name, tallies)

    def run(self, *arguments, cwd=None, today=AFTER_EVERY_RANGE):
        return subprocess.run([BINARY, *arguments], cwd=cwd or self.path, stdin=subprocess.DEVNULL,
                              capture_output=True, env=environment(today))

    def write_unreadable_log(self, day, name=None):
        """A log the board's user cannot read: a directory in its place."""
        name = name or log_name(day)
        os.mkdir(os.path.join(self.path, name))
        self.unreadable[day] = (name, "Cannot read log file " + name + ": Is a directory.")

    def expected_entry(self, first, last, complete=True):
        days = [first + datetime.timedelta(n) for n in range((last - first).days + 1)]
        read = [self.logs[d] for d in days if d in self.logs]
        total = None
        if read:
            total = {key: sum(c[key] for _, c in read) for key in KEYS}
        entry = {"first": iso(first), "last": iso(last), "complete": complete,
                 "logs": [name for name, _ in read], "counts": total}
        unreadable = [self.unreadable[d] for d in days if d in self.unreadable]
        if unreadable:
            entry["unreadable"] = [{"log": name, "reason": reason} for name, reason in unreadable]
        return entry


def date(text):
    return datetime.date.fromisoformat(text)


class CountsTest(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.addCleanup(self.board.close)

    def json_of(self, *arguments, cwd=None, quiet=True):
        result = self.board.run("--format=json", *arguments, cwd=cwd)
        self.assertEqual(result.returncode, 0, result.stderr)
        if quiet:
            self.assertEqual(result.stderr, b"")
        return json.loads(result.stdout.decode("ascii"))

    def csv_of(self, *arguments):
        result = self.board.run("--format=csv", *arguments)
        self.assertEqual(result.returncode, 0, result.stderr)
        text = result.stdout.decode("ascii")
        self.assertTrue(text.endswith("\r\n"))
        self.assertNotIn("\n", text.replace("\r\n", ""), "a line end other than CR LF")
        return list(csv.reader(io.StringIO(text, newline="")))

    def assert_csv_rows(self, rows, entries):
        self.assertEqual(rows[0], ["first", "last", "complete", "days_with_log"] + KEYS +
                         ["unreadable"])
        self.assertEqual(len(rows), 1 + len(entries))
        for row, entry in zip(rows[1:], entries):
            counts_ = entry["counts"]
            reasons = " ".join(log["reason"] for log in entry.get("unreadable", []))
            self.assertEqual(row, [entry["first"], entry["last"], str(entry["complete"]).lower(),
                                   str(len(entry["logs"]))] +
                             [str(counts_[key]) if counts_ else "" for key in KEYS] + [reasons])

    def assert_document(self, document, period, entries, total=True):
        self.assertEqual(document["format"], "tallyboard-counts")
        self.assertEqual(document["version"], 1)
        self.assertEqual(document["period"], period)
        self.assertEqual(document["entries"], entries)
        for entry in entries:
            if entry["counts"] is not None:
                self.assertEqual(list(entry["counts"]), KEYS)
        if not total:
            self.assertNotIn("total", document)
            return
        counted = [e for e in entries if e["counts"] is not None]
        self.assertEqual(document["total"], {
            "first": entries[0]["first"], "last": entries[-1]["last"],
            "days_with_log": sum(len(e["logs"]) for e in counted),
            "counts": {key: sum(e["counts"][key] for e in counted) for key in KEYS}
            if counted else None})

    def test_one_day_in_both_forms(self):
        day = date("2026-12-22")
        self.board.write_log(day, counts(callers=3, carrier_drops=1, doors=2, messages=4,
                                         downloads=5, uploads=6, new_users=7))
        self.board.write_log(date("2026-12-21"), counts(callers=100))
        entries = [self.board.expected_entry(day, day)]
        self.assertEqual(entries[0]["counts"]["new_users"], 7)
        self.assert_document(self.json_of("--date=2026-12-22"), "day", entries, total=False)
        self.assert_csv_rows(self.csv_of("--date=2026-12-22"), entries)
        # From elsewhere, the logs' names are the same, without their directory.
        self.assert_document(self.json_of("--date=2026-12-22", "--logs=" + self.board.path, cwd="/"),
                             "day", entries, total=False)
        self.assertEqual(os.listdir(self.board.path).count("122226.LOG"), 1)
        self.assertEqual(len(os.listdir(self.board.path)), 2, "a form wrote a file")

    def test_a_week_of_days_with_one_missing_and_one_in_small_letters(self):
        last = date("2026-12-22")
        for back, tallies in [(6, counts(callers=2, uploads=1)), (5, counts(doors=9)),
                              (3, counts()), (2, counts(callers=40000, new_users=5)),
                              (1, counts(messages=3)), (0, counts(downloads=4))]:
            day = last - datetime.timedelta(back)
            name = log_name(day).lower() if back == 5 else None
            self.board.write_log(day, tallies, name)
        days = [last - datetime.timedelta(back) for back in range(6, -1, -1)]
        entries = [self.board.expected_entry(d, d) for d in days]
        self.assertIsNone(entries[2]["counts"])
        self.assertEqual(entries[1]["logs"], ["121726.log"])
        document = self.json_of("--date=2026-12-22", "--days=7")
        self.assert_document(document, "day", entries)
        self.assertEqual(document["total"]["counts"]["callers"], 40002)
        self.assert_csv_rows(self.csv_of("--date=2026-12-22", "--days=7"), entries)

    def test_three_months_the_last_so_far(self):
        self.board.write_log(date("2026-10-31"), counts(callers=1))
        self.board.write_log(date("2026-11-01"), counts(callers=2, doors=1))
        self.board.write_log(date("2026-11-30"), counts(doors=4))
        self.board.write_log(date("2026-12-15"), counts(messages=8))
        self.board.write_log(date("2026-12-16"), counts(messages=800))  # after the run's day
        entries = [self.board.expected_entry(date("2026-10-01"), date("2026-10-31")),
                   self.board.expected_entry(date("2026-11-01"), date("2026-11-30")),
                   self.board.expected_entry(date("2026-12-01"), date("2026-12-15"), False)]
        arguments = ("--date=2026-12-15", "--months=3")
        self.assert_document(self.json_of(*arguments), "month", entries)
        self.assert_csv_rows(self.csv_of(*arguments), entries)

    def test_two_weeks_across_the_years_end(self):
        # ISO week 53 of 2026 is Mon 12-28 to Sun 01-03; week 1 of 2027 begins 01-04.
        self.board.write_log(date("2026-12-27"), counts(callers=50))  # week 52: left out
        self.board.write_log(date("2026-12-28"), counts(callers=1))
        self.board.write_log(date("2027-01-03"), counts(callers=2))
        self.board.write_log(date("2027-01-04"), counts(uploads=3))
        entries = [self.board.expected_entry(date("2026-12-28"), date("2027-01-03")),
                   self.board.expected_entry(date("2027-01-04"), date("2027-01-06"), False)]
        arguments = ("--date=2027-01-06", "--weeks=2")
        self.assert_document(self.json_of(*arguments), "week", entries)
        self.assert_csv_rows(self.csv_of(*arguments), entries)
        # Run on its Sunday, a week is whole.
        self.assertTrue(self.json_of("--date=2027-01-03", "--weeks=1")["entries"][0]["complete"])

    def test_thirteen_months_across_a_leap_february(self):
        self.board.write_log(date("2024-02-29"), counts(new_users=29))
        self.board.write_log(date("2024-03-01"), counts(new_users=1))
        self.board.write_log(date("2023-03-01"), counts(doors=1))
        starts = [date("2023-03-01")]
        while len(starts) < 14:
            previous = starts[-1]
            starts.append(previous.replace(year=previous.year + previous.month // 12,
                                           month=previous.month % 12 + 1))
        entries = [self.board.expected_entry(first, next_first - datetime.timedelta(1))
                   for first, next_first in zip(starts, starts[1:])]
        entries[-1] = self.board.expected_entry(date("2024-03-01"), date("2024-03-10"), False)
        self.assertEqual(entries[11]["last"], "2024-02-29")
        document = self.json_of("--date=2024-03-10", "--months=13")
        self.assert_document(document, "month", entries)

    def test_three_years_across_a_leap_year(self):
        self.board.write_log(date("2023-12-31"), counts(callers=500))  # before the range
        self.board.write_log(date("2024-01-01"), counts(callers=1))
        self.board.write_log(date("2024-02-29"), counts(callers=2, doors=3))
        self.board.write_log(date("2024-12-31"), counts(new_users=4))
        self.board.write_log(date("2025-07-04"), counts(messages=5), name="070425.log")
        self.board.write_log(date("2026-03-01"), counts(uploads=6))
        self.board.write_log(date("2026-03-02"), counts(uploads=700))  # after the run's day
        entries = [self.board.expected_entry(date("2024-01-01"), date("2024-12-31")),
                   self.board.expected_entry(date("2025-01-01"), date("2025-12-31")),
                   self.board.expected_entry(date("2026-01-01"), date("2026-03-01"), False)]
        self.assertEqual(entries[0]["counts"]["callers"], 3)
        arguments = ("--date=2026-03-01", "--years=3")
        self.assert_document(self.json_of(*arguments), "year", entries)
        self.assert_csv_rows(self.csv_of(*arguments), entries)
        # Run on its last day, a year is whole.
        self.assertTrue(self.json_of("--date=2024-12-31", "--years=1")["entries"][0]["complete"])

    def test_a_februarys_last_day_by_the_whole_leap_rule(self):
        # A hundred's year is no leap year, a four hundred's is.
        for last_day, complete in [("1900-02-28", True), ("2000-02-28", False),
                                   ("2000-02-29", True), ("2096-02-28", False)]:
            with self.subTest(last_day):
                self.board = Board()
                self.addCleanup(self.board.close)
                self.board.write_log(date(last_day).replace(day=1), counts(callers=1))
                entry = self.json_of("--date=" + last_day, "--months=1")["entries"][0]
                self.assertEqual((entry["last"], entry["complete"]), (last_day, complete))

    def test_a_month_with_one_unreadable_log_counts_the_others_and_names_it(self):
        for day in range(1, 31):
            if day != 12:
                self.board.write_log(date("2026-11-%02d" % day), counts(callers=day, doors=1))
        self.board.write_unreadable_log(date("2026-11-12"), "111226.log")
        self.board.write_unreadable_log(date("2026-12-01"))
        entries = [self.board.expected_entry(date("2026-11-01"), date("2026-11-30")),
                   self.board.expected_entry(date("2026-12-01"), date("2026-12-01"), False)]
        self.assertEqual(len(entries[0]["logs"]), 29)
        self.assertEqual(entries[0]["counts"]["callers"], 465 - 12)
        self.assertIsNone(entries[1]["counts"])
        arguments = ("--date=2026-12-01", "--months=2")
        for form, check in (("json", lambda: self.assert_document(
                                 self.json_of(*arguments, quiet=False), "month", entries)),
                            ("csv", lambda: self.assert_csv_rows(self.csv_of(*arguments), entries))):
            with self.subTest(form=form):
                check()
        result = self.board.run("--format=json", *arguments)
        self.assertEqual(result.stderr.decode().splitlines(), [
            "tallyboard: Cannot read log file 111226.log: Is a directory; its row shows ?",
            "tallyboard: Cannot read log file 120126.LOG: Is a directory; its row shows ?"])
        # Over only the unreadable, the total has no counts.
        only = self.json_of("--date=2026-12-01", "--days=1", quiet=False)
        self.assertIsNone(only["total"]["counts"])
        self.assertEqual(only["total"]["days_with_log"], 0)

    def test_the_busiest_days_ranked_with_ties_in_both_forms(self):
        # Two of 30 callers tied on everything else: the later first; one of
        # 30 with fewer other events after them; a day without a log and an
        # unreadable one in the range are not ranked.
        for day, tallies in [("2026-11-03", counts(callers=30, doors=2)),
                             ("2026-11-09", counts(callers=30, doors=1, uploads=1)),
                             ("2026-11-10", counts(callers=30, uploads=1)),
                             ("2026-11-20", counts(callers=31)),
                             ("2026-11-21", counts(callers=5, messages=90)),
                             ("2026-11-22", counts(callers=5, messages=91)),
                             ("2026-11-23", counts(callers=1)),
                             ("2026-12-01", counts(callers=29))]:
            self.board.write_log(date(day), tallies)
        self.board.write_unreadable_log(date("2026-11-15"))
        self.board.write_log(date("2026-10-31"), counts(callers=99))  # before the range
        other = lambda c: sum(c.values()) - c["callers"]
        ranked = sorted(self.board.logs.items(), reverse=True,
                        key=lambda item: (item[1][1]["callers"], other(item[1][1]), item[0]))
        ranked = [(day, name, tallies) for day, (name, tallies) in ranked
                  if day >= date("2026-11-01")][:5]
        self.assertEqual([iso(day) for day, _, _ in ranked],
                         ["2026-11-20", "2026-11-09", "2026-11-03", "2026-11-10", "2026-12-01"])
        arguments = ("--date=2026-12-01", "--months=2", "--top=5")
        document = self.json_of(*arguments, quiet=False)
        self.assertEqual(document["busiest"], [
            {"date": iso(day), "complete": True, "log": name, "counts": tallies}
            for day, name, tallies in ranked])
        self.assertEqual(document["entries"][0]["unreadable"][0]["log"], "111526.LOG")
        rows = self.csv_of(*arguments)
        self.assertEqual(rows[0][-1], "unreadable")
        self.assertEqual(rows[1:], [[iso(day), iso(day), "true", "1"] +
                                    [str(tallies[key]) for key in KEYS] + [""]
                                    for day, _, tallies in ranked])
        # The page's table: a row per ranked day in the same order, its rank,
        # its date and each count under its kind's column.
        result = self.board.run("--format=html", *arguments)
        self.assertEqual(result.returncode, 0, result.stderr)
        page = result.stdout.decode()
        self.assertIn("<caption>Busiest days, 11-01-2026 to 12-01-2026</caption>", page)
        self.assertIn("<p>? a log of the range could not be read: not ranked</p>", page)
        rows = re.findall(r'<tr><td data-label="Rank">([0-9]+)</td><th scope="row">'
                          r'<time datetime="([0-9-]+)">[^<]*</time>( \*)?</th>(.*)</tr>', page)
        self.assertEqual(
            [(int(rank), when, mark == "", dict(re.findall(r'data-label="([^"]+)">([0-9]+)<', cells)))
             for rank, when, mark, cells in rows],
            [(rank, day["date"], day["complete"],
              {LABEL_OF[key]: str(count) for key, count in day["counts"].items()})
             for rank, day in enumerate(document["busiest"], 1)])
        # Fewer days with a log than asked for: all of them.
        self.assertEqual(len(self.json_of("--date=2026-11-10", "--days=2", "--top=31")["busiest"]),
                         2)

    def test_a_day_above_what_sixteen_bits_hold_is_exact(self):
        self.board.write_log(date("2026-12-22"), counts(callers=40000, doors=32768))
        document = self.json_of("--date=2026-12-22")
        self.assertEqual(document["entries"][0]["counts"]["callers"], 40000)
        self.assertEqual(document["entries"][0]["counts"]["doors"], 32768)

    def test_failures_leave_stdout_empty(self):
        self.board.write_log(date("2026-12-23"), counts(callers=1))  # after the range
        result = self.board.run("--format=json", "--date=2026-12-22", "--weeks=2")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.decode(),
                         "tallyboard: No Log file Found. (no log from 121426.LOG to 122226.LOG in "
                         + os.path.realpath(self.board.path) + ", in any letter case)\n")
        # The day alone, as its chart does, fails when its log cannot be read.
        self.board.write_log(date("2026-12-22"), counts(callers=1))
        os.mkdir(os.path.join(self.board.path, "122126.LOG"))
        result = self.board.run("--format=csv", "--date=2026-12-21")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.decode(),
                         "tallyboard: Cannot read log file 122126.LOG: Is a directory.\n")

    def test_the_page_marks_an_unreadable_log_of_a_table_and_fails_on_the_days(self):
        self.board.write_log(date("2026-12-22"), counts(callers=1))
        os.mkdir(os.path.join(self.board.path, "122126.LOG"))
        result = self.board.run("--format=html", "--date=2026-12-22", "--days=2")
        self.assertEqual(result.returncode, 0, result.stderr)
        page = result.stdout.decode()
        self.assertIn("<p>? a log that could not be read: the row leaves it out</p>", page)
        self.assertIn("Mon 12-21-2026</time></th>" + '<td data-label="Callers">?</td>', page)
        self.assertIn("Cannot read log file 122126.LOG: Is a directory", result.stderr.decode())
        result = self.board.run("--format=html", "--date=2026-12-21")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.decode(),
                         "tallyboard: Cannot read log file 122126.LOG: Is a directory.\n")


if __name__ == "__main__":
    if FAKETIME is None:
        sys.exit("libfaketime is not installed (Debian package faketime)")
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
