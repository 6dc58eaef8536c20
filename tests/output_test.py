#!/usr/bin/env python3
"""The counts written to a file with --output through the real binary: the
file is replaced whole or left as it was. Usage: output_test.py BINARY
[unittest options]"""
import os
import re
import stat
import subprocess
import sys
import threading
import unittest

import fcntl
import shutil
import signal
import time

import counts_test
from counts_test import Board, counts, date

NOBODY = 65534


def forms():
    """The forms of the table, as the refusal of an unknown one names them."""
    result = subprocess.run([counts_test.BINARY, "--format=none"], capture_output=True)
    problem = result.stderr.decode().splitlines()[0]
    offered = re.fullmatch(r"tallyboard: invalid format 'none': give (.*)", problem).group(1)
    return re.split(r", | or ", offered)


def temporaries(directory):
    return [name for name in os.listdir(directory) if name.startswith(".tallyboard-")]


def in_own_mounts(script, cwd):
    """`script` in a shell of a user and mount namespace of its own, where it
    may mount a tmpfs without privilege."""
    return subprocess.run(["unshare", "-Urm", "sh", "-euc", script], cwd=cwd, capture_output=True,
                          env=dict(os.environ, TZ="UTC"), stdin=subprocess.DEVNULL)


def mounts_work():
    probe = subprocess.run(["unshare", "-Urm", "sh", "-c", "mount -t tmpfs tmpfs /mnt"],
                           capture_output=True)
    return probe.returncode == 0


class OutputTest(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.addCleanup(self.board.close)
        self.day = date("2026-12-22")
        self.board.write_log(self.day, counts(callers=3, doors=2, new_users=1))
        self.file = os.path.join(self.board.path, "counts.out")

    def run_into(self, *arguments, umask=None):
        def child():
            if umask is not None:
                os.umask(umask)
        return subprocess.run([counts_test.BINARY, *arguments], cwd=self.board.path,
                              stdin=subprocess.DEVNULL, capture_output=True,
                              env=counts_test.environment(), preexec_fn=child)

    def read(self, path=None):
        with open(path or self.file, "rb") as opened:
            return opened.read()

    def write_old(self, mode=0o644, path=None):
        path = path or self.file
        with open(path, "wb") as old:
            old.write(b"the counts of yesterday\n")
        os.chmod(path, mode)
        return self.read(path)

    def test_every_form_goes_to_the_file_alone_and_is_what_stdout_gets(self):
        names = forms()
        self.assertIn("json", names)
        for form in names:
            with self.subTest(form=form):
                printed = self.board.run("--format=" + form, "--date=2026-12-22", "--days=2")
                self.assertEqual(printed.returncode, 0, printed.stderr)
                self.assertNotEqual(printed.stdout, b"")
                for option in (["-o", "counts.out"], ["--output=" + self.file]):
                    if os.path.exists(self.file):
                        os.unlink(self.file)
                    result = self.run_into("--format=" + form, "--date=2026-12-22", "--days=2",
                                           *option, umask=0o027)
                    self.assertEqual((result.returncode, result.stdout, result.stderr),
                                     (0, b"", b""))
                    self.assertEqual(self.read(), printed.stdout)
                    self.assertEqual(stat.S_IMODE(os.stat(self.file).st_mode), 0o640)
                    self.assertEqual(temporaries(self.board.path), [])

    def test_the_files_names_are_taken_as_typed(self):
        other_case = os.path.join(self.board.path, "COUNTS.OUT")
        old = self.write_old(path=other_case)
        os.mkdir(os.path.join(self.board.path, "Dir"))
        for typed, made in [("counts.out", "counts.out"), ("a\\b", "a\\b"),
                            ("Dir/x", os.path.join("Dir", "x"))]:
            with self.subTest(typed):
                result = self.run_into("--format=json", "--date=2026-12-22", "-o", typed)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(self.read(os.path.join(self.board.path, made)).startswith(b"{"))
                self.assertEqual(self.read(other_case), old)
        result = self.run_into("--format=json", "--date=2026-12-22", "-o", "dir/x")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, b"tallyboard: Cannot create a file in directory dir: "
                                        b"No such file or directory.\n")

    def test_a_replaced_file_keeps_its_mode_and_owner_but_never_a_special_bit(self):
        for mode, kept in [(0o600, 0o600), (0o664, 0o664), (0o4755, 0o755), (0o2775, 0o775),
                           (0o1777, 0o777), (0o6444, 0o444)]:
            with self.subTest(mode=oct(mode)):
                self.write_old(mode)
                owner = NOBODY if os.geteuid() == 0 else os.getuid()
                if os.geteuid() == 0:
                    os.chown(self.file, NOBODY, NOBODY)
                result = self.run_into("--format=csv", "--date=2026-12-22", "-o", "counts.out",
                                       umask=0o077)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(self.read().startswith(b"first,last,"))
                info = os.stat(self.file)
                self.assertEqual(stat.S_IMODE(info.st_mode), kept)
                self.assertEqual(info.st_uid, owner)

    def assert_left_as_it_was(self, result, old, reason, path=None):
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout, b"")
        self.assertIn(reason, result.stderr.decode())
        self.assertEqual(self.read(path), old)

    def test_a_failed_run_leaves_the_file_byte_for_byte_as_it_was(self):
        old = self.write_old()
        os.mkdir(os.path.join(self.board.path, "122126.LOG"))
        os.mkdir(os.path.join(self.board.path, "a directory"))
        for arguments, reason in [
                (["--date=2026-12-20"], "tallyboard: No Log file Found."),
                (["--date=2026-12-21"],
                 "tallyboard: Cannot read log file 122126.LOG: Is a directory."),
                (["--date=2026-12-22", "-o", "a directory"],
                 "tallyboard: Cannot write a directory: Is a directory."),
                (["--date=2026-12-22", "-o", "missing/counts.out"],
                 "tallyboard: Cannot create a file in directory missing: No such file"),
        ]:
            with self.subTest(arguments=arguments):
                result = self.run_into("--format=json", "-o", "counts.out", *arguments)
                self.assert_left_as_it_was(result, old, reason)
                self.assertEqual(temporaries(self.board.path), [])
                self.assertEqual(os.listdir(os.path.join(self.board.path, "a directory")), [])

    @unittest.skipUnless(mounts_work(), "no user namespace to mount a file system in")
    def test_a_full_or_read_only_file_system_leaves_the_file_as_it_was(self):
        binary = counts_test.BINARY
        fill = "cat /dev/zero > small/filler 2>/dev/null || true"
        for name, prepare, reason in [
                ("full", fill, "No space left on device."),
                ("read-only", "mount -o remount,ro small", "Read-only file system"),
        ]:
            with self.subTest(name):
                script = ("mkdir -p small && mount -t tmpfs -o size=64k tmpfs small && "
                          "printf 'old counts' > small/counts.out && chmod 640 small/counts.out && "
                          f"{prepare} && "
                          "status=0; "
                          f"'{binary}' --format=json --date=2026-12-22 -o small/counts.out || "
                          "status=$?; echo \"status $status\"; cat small/counts.out; echo; ls -a small")
                result = in_own_mounts(script, self.board.path)
                self.assertEqual(result.returncode, 0, result.stderr)
                lines = result.stdout.decode().splitlines()
                self.assertEqual(lines[0:2], ["status 1", "old counts"], result.stderr)
                self.assertIn(reason, result.stderr.decode())
                self.assertNotIn(".tallyboard-", result.stdout.decode())

    @unittest.skipUnless(os.geteuid() == 0, "not running as root")
    def test_a_link_of_another_user_on_the_files_path_is_refused(self):
        os.chmod(self.board.path, 0o755)  # for nobody to reach its directory
        roots = os.path.join(self.board.path, "roots")
        os.mkdir(roots)
        old = self.write_old(path=os.path.join(roots, "counts.out"))
        board_dir = os.path.join(self.board.path, "board")
        os.mkdir(board_dir)
        os.chown(board_dir, NOBODY, NOBODY)

        def link_as_nobody(text, path):
            child = os.fork()
            if child == 0:
                try:
                    os.setgid(NOBODY)
                    os.setuid(NOBODY)
                    os.symlink(text, path)
                finally:
                    os._exit(0)
            os.waitpid(child, 0)
            self.assertEqual(os.lstat(path).st_uid, NOBODY)

        link_as_nobody(os.path.join(roots, "counts.out"), os.path.join(board_dir, "file"))
        link_as_nobody(roots, os.path.join(board_dir, "dir"))
        for output, refused in [
                ("board/file", "Cannot write board/file: a link of user nobody to a file of user "
                               "root."),
                ("board/dir/counts.out", "Cannot write board/dir/counts.out: a link of user nobody "
                                         "to a directory of user root."),
        ]:
            with self.subTest(output):
                result = self.run_into("--format=json", "--date=2026-12-22", "-o", output)
                self.assert_left_as_it_was(result, old, "tallyboard: " + refused + "\n",
                                           os.path.join(roots, "counts.out"))
                self.assertEqual(temporaries(roots), [])
        # The board's own file through the board's own link is written.
        link_as_nobody("mine", os.path.join(board_dir, "own"))
        self.write_old(path=os.path.join(board_dir, "mine"))
        os.chown(os.path.join(board_dir, "mine"), NOBODY, NOBODY)
        result = self.run_into("--format=json", "--date=2026-12-22", "-o", "board/own")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(self.read(os.path.join(board_dir, "mine")).startswith(b"{"))
        self.assertTrue(os.path.islink(os.path.join(board_dir, "own")))

    def test_a_run_waits_for_another_holding_the_files_directory(self):
        old = self.write_old()
        held = os.open(self.board.path, os.O_RDONLY | os.O_DIRECTORY)
        self.addCleanup(os.close, held)
        fcntl.flock(held, fcntl.LOCK_EX)
        run = subprocess.Popen([counts_test.BINARY, "--format=json", "--date=2026-12-22", "-o",
                                "counts.out"], cwd=self.board.path, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # Long enough for the run to say that it waited.
        time.sleep(2.2)
        self.assertEqual(self.read(), old, "written while another run held the directory")
        fcntl.flock(held, fcntl.LOCK_UN)
        out, errors = run.communicate(timeout=30)
        self.assertEqual((run.returncode, out), (0, b""), errors)
        self.assertRegex(errors.decode(), r"^tallyboard: waited [1-9] s for another run writing "
                                          r"in \.\n$")
        self.assertTrue(self.read().startswith(b"{"))

    @unittest.skipUnless(shutil.which("strace"), "strace is not installed")
    def test_a_signal_while_the_file_is_written_leaves_it_and_no_temporary(self):
        old = self.write_old()
        # The signal comes as the temporary file is flushed, before the rename.
        result = subprocess.run(["strace", "-f", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                                 "inject=fsync:signal=SIGTERM:when=1", counts_test.BINARY,
                                 "--format=json", "--date=2026-12-22", "-o", "counts.out"],
                                cwd=self.board.path, stdin=subprocess.DEVNULL, capture_output=True)
        self.assertEqual(result.returncode, -signal.SIGTERM, result.stderr)
        self.assertEqual(self.read(), old)
        self.assertEqual(temporaries(self.board.path), [])

    def test_a_reader_never_meets_a_part_of_a_document(self):
        self.board.write_log(date("2026-12-21"), counts(callers=1, messages=4000))
        documents = set()
        for day in ("2026-12-21", "2026-12-22"):
            result = self.board.run("--format=json", "--date=" + day, "--days=2")
            documents.add(result.stdout)
        self.assertEqual(len(documents), 2)
        self.write_old()
        documents.add(self.read())
        seen = []
        done = threading.Event()

        def reader():
            while not done.is_set():
                seen.append(self.read())

        thread = threading.Thread(target=reader)
        thread.start()
        try:
            for run in range(40):
                day = ("2026-12-21", "2026-12-22")[run % 2]
                result = self.run_into("--format=json", "--date=" + day, "--days=2", "-o",
                                       "counts.out")
                self.assertEqual(result.returncode, 0, result.stderr)
        finally:
            done.set()
            thread.join()
        self.assertGreater(len(set(seen)), 1, "the reader read while no run replaced the file")
        for text in seen:
            self.assertIn(text, documents)


if __name__ == "__main__":
    counts_test.BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
