#!/usr/bin/env python3
"""Plants simple faults, one at a time, in the C++ lines a change touched and
runs the fast suite against each. Run through scripts/mutants.sh; --help says
how."""

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
from dataclasses import dataclass

EMPTY_TREE = "4b825dc642cb6eb9a060e54bf8d69288fbee4904"
# Tests too slow to run for every fault, and those that check the sources
# rather than what the program does.
SLOW_TESTS = re.compile(
    r"^(DebianPackage|ExampleService|Documents|OtherProcessors|Configure|Layering|ManualPage|Mutants)\.")
# The in-process tests are run directly, a whole binary at a time; these
# binaries are the program's own tests through the real binary, one ctest
# test at a time.
END_TO_END_BINARIES = {"end_to_end_test"}


@dataclass
class Mutant:
    path: str
    line: int  # from 1
    column: int  # from 0, in the line
    length: int
    replacement: str
    operator: str
    before: str
    after: str = ""
    outcome: str = ""
    detail: str = ""
    seconds: float = 0.0

    def where(self):
        return f"{self.path}:{self.line}"

    def describe(self):
        return f"{self.where()}: {self.operator}: {self.before.strip()} -> {self.after.strip()}"


# --- Which characters are code --------------------------------------------------------------


def code_only(text):
    """The text with comments blanked and the insides of string and character
    literals blanked, the same length, newlines kept."""
    out = list(text)
    i, n = 0, len(text)

    def blank(start, end, keep_ends):
        for k in range(start + keep_ends, end - keep_ends):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            blank(i, end, 0)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            blank(i, end, 0)
            i = end
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not is_word(text[i - 1])):
            open_paren = text.find("(", i)
            delimiter = text[i + 2:open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            blank(i + 1, end, 1)
            i = end
        elif c in "\"'":
            end = i + 1
            while end < n and text[end] != c and text[end] != "\n":
                end += 2 if text[end] == "\\" else 1
            end = min(end + 1, n)
            blank(i, end, 1)
            i = end
        elif c.isdigit() and (i == 0 or not is_word(text[i - 1])):
            # A number may hold digit separators, which are not quotes.
            end = i + 1
            while end < n and (is_word(text[end]) or text[end] in ".'" or
                               (text[end] in "+-" and text[end - 1] in "eEpP")):
                end += 1
            i = end
        else:
            i += 1
    return "".join(out)


def is_word(c):
    return c.isalnum() or c == "_"


def preprocessor_lines(code_lines):
    skipped, continued = set(), False
    for number, line in enumerate(code_lines, 1):
        if continued or line.lstrip().startswith("#"):
            skipped.add(number)
            continued = line.rstrip().endswith("\\")
    return skipped


DECLARATION_SCOPE = re.compile(r"^\s*(template\s*<.*>\s*)?(class|struct|union|enum|namespace|extern)\b")


def scopes_and_statement_starts(code):
    """For each line: whether it lies in a function's body, and whether the
    code before it ends a statement, so that the line begins one."""
    in_body, starts = {}, {}
    stack = []  # "code", "declarations" or "data"
    head_start = 0
    last = ";"
    line = 1
    previous_word = ""
    for i, c in enumerate(code):
        if c == "\n":
            line += 1
            in_body[line] = bool(stack) and stack[-1] == "code"
            starts[line] = last in ";{}:)" or previous_word in ("else", "do")
            continue
        if c.isspace():
            continue
        if c == "{":
            head = code[head_start:i]
            if DECLARATION_SCOPE.match(head):
                stack.append("declarations")
            elif stack and stack[-1] == "code" or ")" in head:
                stack.append("code")
            else:
                stack.append("data")
        elif c == "}" and stack:
            stack.pop()
        if c in ";{}":
            head_start = i + 1
        if is_word(c):
            previous_word = (previous_word + c) if i and is_word(code[i - 1]) else c
        else:
            previous_word = ""
        last = c
    return in_body, starts


# --- The faults -----------------------------------------------------------------------------

COMPARISONS = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
# Formatted code has spaces around a binary operator and none inside a
# template's brackets, which keeps those out.
COMPARISON = re.compile(r"(?<= )(<=|>=|==|!=|<|>)(?= )")
LOGICAL = re.compile(r"(?<= )(&&|\|\|)(?= )")
BOOLEAN = re.compile(r"\b(true|false)\b")
INTEGER = re.compile(r"(?<![\w.'])(0[xX][0-9a-fA-F']+|[0-9][0-9']*)([uUlLzZ]*)(?![\w.'])")
NOT_STATEMENTS = {
    "return", "if", "for", "while", "do", "switch", "case", "default", "else", "using", "typedef",
    "namespace", "template", "static_assert", "goto", "const", "constexpr", "consteval", "constinit",
    "static", "auto", "int", "char", "bool", "unsigned", "signed", "long", "short", "double", "float",
    "void", "struct", "class", "enum", "union", "extern", "inline", "friend", "virtual", "explicit",
    "mutable", "volatile", "thread_local", "typename", "public", "private", "protected", "operator",
}
PURE_BEFORE = re.compile(r"\)[\w\s]*=\s*$")
SKIPPED_LINES = re.compile(r"^\s*(static_assert|template\b|using\b|namespace\b|\[\[)")


def integer_text(text, value):
    digits = text.replace("'", "")
    if digits[:2] in ("0x", "0X"):
        return ("0x%x" if text[2:].lower() == text[2:] else "0x%X") % value
    if len(digits) > 1 and digits.startswith("0"):
        return "0%o" % value
    return str(value)


def integer_value(text):
    digits = text.replace("'", "")
    if digits[:2] in ("0x", "0X"):
        return int(digits, 16)
    if len(digits) > 1 and digits.startswith("0"):
        return int(digits, 8)
    return int(digits)


def balanced(text):
    depth = 0
    for c in text:
        depth += c in "([{"
        depth -= c in ")]}"
        if depth < 0:
            return False
    return depth == 0


def top_level(text, wanted):
    """Offsets of the characters of `wanted` outside any brackets in text."""
    depth, found = 0, []
    for k, c in enumerate(text):
        depth += c in "([{"
        depth -= c in ")]}"
        if depth == 0 and c in wanted:
            found.append(k)
    return found


def dropped_statement(code):
    """The span of the line's statement if the line is one whole statement
    whose dropping builds: a call, an assignment, a throw, a break."""
    stripped = code.strip()
    if not stripped.endswith(";") or not balanced(stripped) or stripped.count(";") != 1:
        return None
    first = re.match(r"[A-Za-z_]\w*", stripped)
    word = first.group(0) if first else ""
    if word in ("break", "continue"):
        pass
    elif word in NOT_STATEMENTS:
        return None
    else:
        body = stripped[len(word):].lstrip() if word in ("throw", "delete") else stripped
        head = re.split(r"\(|\[|\{|;|\.|->|(?<![=!<>])=(?!=)|[-+*/%&|^]=|\+\+|--", body, maxsplit=1)[0]
        if re.search(r"[\w>*&]\s+[\w*&]", head.strip()) or stripped.startswith(("[", "{", "}")):
            return None  # a declaration: what follows needs its name
        if not re.search(r"\(|(?<![=!<>])=(?!=)|\+\+|--", body) and word not in ("throw", "delete"):
            return None
    start = code.index(stripped)
    return start, len(stripped)


def other_branch(code, line):
    """The line's `return` of the other branch: the two ends of a top-level
    ?: swapped, or a condition returned negated."""
    match = re.match(r"^(\s*return )(.*);\s*$", code)
    if not match or not balanced(match.group(2)):
        return None
    start, end = len(match.group(1)), len(match.group(1)) + len(match.group(2))
    value, text = match.group(2), line[start:end]
    questions = top_level(value, "?")
    colons = [k for k in top_level(value, ":")
              if value[k - 1:k] != ":" and value[k + 1:k + 2] != ":"]
    if len(questions) == 1 and len(colons) == 1 and questions[0] < colons[0]:
        q, c = questions[0], colons[0]
        condition, yes, no = text[:q], text[q + 1:c].strip(), text[c + 1:].strip()
        return start, len(value), f"{condition}? {no} : {yes}"
    spaced = " " + value + " "
    if value.startswith("!") or any(
            re.match(r" (<=|>=|==|!=|<|>|&&|\|\|) ", spaced[k - 1:]) for k in top_level(spaced, "<>=!&|")):
        return start, len(value), f"!({text})"
    return None


def mutants_of_line(path, number, line, code, in_body, starts_statement):
    if SKIPPED_LINES.match(code) or not code.strip():
        return []
    found = []

    def add(column, length, replacement, operator):
        found.append(Mutant(path, number, column, length, replacement, operator, line))

    for m in COMPARISON.finditer(code):
        add(m.start(), len(m.group(0)), COMPARISONS[m.group(0)], "comparison turned")
    for m in LOGICAL.finditer(code):
        add(m.start(), 2, "||" if m.group(0) == "&&" else "&&", "&& and || swapped")
    for m in BOOLEAN.finditer(code):
        add(m.start(), len(m.group(0)), "false" if m.group(0) == "true" else "true", "true and false flipped")
    for m in INTEGER.finditer(code):
        if PURE_BEFORE.search(code[:m.start()]) and code[m.end():].strip() == ";":
            continue  # the "= 0" of a pure virtual function is no number
        value = integer_value(m.group(1))
        for other in (value + 1, value - 1):
            if other >= 0:
                add(m.start(1), len(m.group(1)), integer_text(m.group(1), other), "constant off by one")
    if in_body and starts_statement:
        dropped = dropped_statement(code)
        if dropped:
            add(dropped[0], dropped[1], "{}", "statement dropped")
    if in_body:
        branch = other_branch(code, line)
        if branch:
            add(branch[0], branch[1], branch[2], "return of the other branch")
    for mutant in found:
        mutant.after = line[:mutant.column] + mutant.replacement + line[mutant.column + mutant.length:]
    return found


def mutants_of_file(path, text, lines_wanted):
    code = code_only(text)
    code_lines = code.split("\n")
    text_lines = text.split("\n")
    skipped = preprocessor_lines(code_lines)
    # The preprocessor's lines, blanked, hold no braces and end no statement.
    without_preprocessor = "\n".join(" " * len(row) if k in skipped else row
                                      for k, row in enumerate(code_lines, 1))
    in_body, starts = scopes_and_statement_starts(without_preprocessor)
    found = []
    for number in sorted(lines_wanted):
        if number in skipped or number > len(text_lines):
            continue
        found += mutants_of_line(path, number, text_lines[number - 1], code_lines[number - 1],
                                 in_body.get(number, False), starts.get(number, False))
    return found


# --- Which lines a change touched -----------------------------------------------------------


def git(repository, *arguments):
    return subprocess.run(["git", "-C", repository, *arguments], check=True, capture_output=True,
                          text=True, errors="replace").stdout


def production_source(path):
    return (path.endswith((".cc", ".h")) and not path.endswith("_test.cc") and
            not path.startswith(("tests/", "bench/", "fuzz/")))


def changed_lines(repository, base, files):
    diff = git(repository, "diff", "-U0", "--no-color", "--no-ext-diff", "--no-renames", base, "--",
               *(files or ["*.cc", "*.h"]))
    lines, path = {}, None
    for row in diff.split("\n"):
        if row.startswith("+++ "):
            path = row[6:] if row.startswith("+++ b/") else None
            if path and not production_source(path):
                path = None
        elif row.startswith("@@") and path:
            added = re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", row)
            first, count = int(added.group(1)), int(added.group(2) or "1")
            lines.setdefault(path, set()).update(range(first, first + count))
    return lines


def default_base(repository):
    head = git(repository, "rev-parse", "HEAD").strip()
    merge_base = git(repository, "merge-base", "HEAD", "main").strip()
    return "main~1" if merge_base == head else merge_base


# --- Running the fast suite in a copy of the sources of its own ------------------------------


class Worker:
    def __init__(self, options, number):
        self.options = options
        self.root = os.path.join(options.work, f"worker{number}")
        self.sources = os.path.join(self.root, "sources")
        self.build = os.path.join(self.root, "build")
        self.unit_binaries = []
        self.end_to_end = []

    def prepare(self, files):
        for path in files:
            source = os.path.join(self.options.repository, path)
            copy = os.path.join(self.sources, path)
            if os.path.isfile(copy) and same_bytes(source, copy):
                continue
            os.makedirs(os.path.dirname(copy), exist_ok=True)
            shutil.copyfile(source, copy)  # newer than the build's, so that ninja builds it
            shutil.copymode(source, copy)
        if not os.path.exists(os.path.join(self.build, "build.ninja")):
            # A quick optimisation, no link-time optimisation (a build type
            # of its own has neither) and warnings only warnings: a fault
            # that leaves a variable unused still builds.
            run(["cmake", "-S", self.sources, "-B", self.build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Mutants",
                 "-DCMAKE_CXX_FLAGS_MUTANTS=-O1", "-DTALLYBOARD_WERROR=OFF"], check=True)

    def build_tree(self):
        result = run(["ninja", "-C", self.build, f"-j{self.options.build_jobs}"])
        if result.returncode != 0:
            errors = [row for row in result.stdout.split("\n") if "error" in row]
            return (errors or ["ninja failed"])[0].strip().replace(self.sources + os.sep, "")
        return None

    def find_tests(self):
        listing = json.loads(run(["ctest", "--test-dir", self.build, "--show-only=json-v1"], check=True).stdout)
        binaries, end_to_end = [], []
        for number, test in enumerate(listing["tests"], 1):
            command = test.get("command") or [""]
            program = os.path.basename(command[0])
            gtest = any(a.startswith("--gtest_filter=") for a in command[1:])
            if SLOW_TESTS.match(test["name"]):
                continue
            if gtest and program not in END_TO_END_BINARIES:
                if command[0] not in binaries:
                    binaries.append(command[0])
            else:
                end_to_end.append(number)
        self.unit_binaries, self.end_to_end = binaries, end_to_end

    def fast_suite(self, path):
        """None when every test passes, else ("caught" or "timed out", which)."""
        room = path.split("/")[0]
        first = sorted(self.unit_binaries, key=lambda b: not os.path.basename(b).startswith(room))
        for binary in first:
            try:
                result = run([binary, "--gtest_brief=1"], cwd=os.path.dirname(binary),
                             timeout=self.options.timeout)
            except subprocess.TimeoutExpired:
                return "timed out", os.path.basename(binary)
            if result.returncode != 0:
                failed = re.findall(r"\[  FAILED  \] ([^\s,]+)", result.stdout)
                return "caught", failed[0] if failed else os.path.basename(binary)
        if not self.end_to_end:
            return None
        chosen = os.path.join(self.root, "end-to-end-tests")
        with open(chosen, "w") as out:
            out.write("0,0,0," + ",".join(map(str, self.end_to_end)) + "\n")
        result = run(["ctest", "--test-dir", self.build, "-I", chosen, "--timeout", str(self.options.timeout),
                      "--stop-on-failure", f"-j{self.options.build_jobs}"])
        if result.returncode == 0:
            return None
        timed_out = re.findall(r"Test +#\d+: (\S+) .*\*\*\*Timeout", result.stdout)
        if timed_out:
            return "timed out", timed_out[0]
        failed = re.findall(r"Test +#\d+: (\S+) .*\*\*\*", result.stdout)
        return "caught", failed[0] if failed else "ctest"

    def check(self, mutant):
        copy = os.path.join(self.sources, mutant.path)
        with open(copy, encoding="utf-8") as f:
            original = f.read()
        lines = original.split("\n")
        lines[mutant.line - 1] = mutant.after
        started = time.monotonic()
        try:
            write(copy, "\n".join(lines))
            error = self.build_tree()
            if error:
                mutant.outcome, mutant.detail = "did not build", error
                return
            verdict = self.fast_suite(mutant.path)
            mutant.outcome, mutant.detail = verdict or ("survived", "")
        finally:
            write(copy, original)
            mutant.seconds = time.monotonic() - started


def same_bytes(a, b):
    with open(a, "rb") as x, open(b, "rb") as y:
        return x.read() == y.read()


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def run(command, check=False, cwd=None, timeout=None):
    """The command in a process group of its own, so that a timeout ends all
    it started."""
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL, text=True, errors="replace", start_new_session=True)
    try:
        output, _ = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        raise
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    if check and process.returncode != 0:
        sys.exit(f"mutants: {' '.join(command)} failed:\n{output}")
    return subprocess.CompletedProcess(command, process.returncode, output)


# --- The whole run --------------------------------------------------------------------------


def parse_options():
    parser = argparse.ArgumentParser(
        prog="scripts/mutants.sh",
        description="Plants simple faults, one at a time, in the production C++ lines changed since a "
                    "base commit, builds each and runs the fast suite (the in-process tests, then the "
                    "end-to-end tests without the slow packaging and document tests); lists the faults "
                    "no test caught.")
    parser.add_argument("--base", help="the commit to compare with (default: the merge base with main, "
                                       "or main~1 on main)")
    parser.add_argument("--all", action="store_true", help="every production line, as if all were new")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2),
                        help="faults checked at once, each in a copy of its own (default: half the cores)")
    parser.add_argument("--timeout", type=int, default=30,
                        help="seconds a test may take before its fault counts as timed out (default 30)")
    parser.add_argument("--max-per-line", type=int, metavar="N",
                        help="at most N faults in each line, the same N every run (a whole tree's run in "
                             "about half the time)")
    parser.add_argument("--list", action="store_true", help="list the faults without building any")
    parser.add_argument("--work", help="where the copies and their build trees stay between runs "
                                       "(default: build-mutants in the repository)")
    parser.add_argument("--out", help="the table of every fault and its outcome "
                                      "(default: mutants.tsv in the work directory)")
    parser.add_argument("files", nargs="*", metavar="FILE", help="only these files")
    options = parser.parse_args()
    if options.jobs < 1 or options.timeout < 1 or (options.max_per_line is not None and options.max_per_line < 1):
        parser.error("--jobs, --timeout and --max-per-line take a number from 1")
    if options.all and options.base:
        parser.error("--all and --base exclude each other")
    options.repository = git(os.getcwd(), "rev-parse", "--show-toplevel").strip()
    options.work = os.path.abspath(options.work or os.path.join(options.repository, "build-mutants"))
    options.out = os.path.abspath(options.out or os.path.join(options.work, "mutants.tsv"))
    options.build_jobs = max(1, (os.cpu_count() or 2) // options.jobs)
    return options


def collect(options):
    base = EMPTY_TREE if options.all else options.base or default_base(options.repository)
    files = [os.path.relpath(os.path.abspath(f), options.repository) for f in options.files]
    mutants = []
    for path, lines in sorted(changed_lines(options.repository, base, files).items()):
        with open(os.path.join(options.repository, path), encoding="utf-8") as f:
            mutants += mutants_of_file(path, f.read(), lines)
    return base, mutants


def at_most_per_line(mutants, limit):
    """At most `limit` of each line's faults, chosen by their text alone, so
    that every run chooses the same."""
    lines = {}
    for mutant in mutants:
        lines.setdefault(mutant.where(), []).append(mutant)
    kept = []
    for faults in lines.values():
        faults.sort(key=lambda m: hashlib.sha1(m.describe().encode()).hexdigest())
        kept += faults[:limit]
    return [m for m in mutants if m in kept]


TABLE_HEADING = "outcome\tfile\tline\toperator\tbefore\tafter\tdetail\tseconds\n"


def table_row(m):
    return "\t".join([m.outcome, m.path, str(m.line), m.operator, m.before.strip(), m.after.strip(),
                      m.detail, f"{m.seconds:.1f}"]) + "\n"


def checked_in_turn(options, mutants):
    """Every fault checked, those of one file by one worker in a row, so that
    each build compiles one file."""
    groups = {}
    for mutant in mutants:
        groups.setdefault(mutant.path, []).append(mutant)
    chunk = max(1, -(-len(mutants) // (options.jobs * 4)))
    batches = [g[k:k + chunk] for g in groups.values() for k in range(0, len(g), chunk)]
    batches.sort(key=len, reverse=True)
    sources = [p for p in git(options.repository, "ls-files", "-co", "--exclude-standard", "-z").split("\0")
               if p and not os.path.abspath(os.path.join(options.repository, p)).startswith(options.work + os.sep)
               and os.path.isfile(os.path.join(options.repository, p))]
    workers = [Worker(options, k) for k in range(1, min(options.jobs, len(batches)) + 1)]
    free = list(workers)
    lock = threading.Lock()
    out = open(options.out, "w", encoding="utf-8")
    out.write(TABLE_HEADING)

    def ready(worker):
        worker.prepare(sources)
        error = worker.build_tree()
        if error:
            sys.exit(f"mutants: the sources do not build without a fault: {error}")
        worker.find_tests()
        verdict = worker.fast_suite("")
        if verdict:
            sys.exit(f"mutants: the fast suite fails without a fault ({verdict[0]}: {verdict[1]})")

    def check(batch):
        with lock:
            worker = free.pop()
        try:
            for mutant in batch:
                worker.check(mutant)
                with lock:
                    out.write(table_row(mutant))
                    out.flush()
                    if mutant.outcome == "survived":
                        print(mutant.describe(), flush=True)
        finally:
            with lock:
                free.append(worker)

    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        for done in concurrent.futures.as_completed([pool.submit(ready, w) for w in workers]):
            done.result()
        for done in concurrent.futures.as_completed([pool.submit(check, b) for b in batches]):
            done.result()
    out.close()
    with open(options.out, "w", encoding="utf-8") as out:  # once all are in, in the order of the sources
        out.write(TABLE_HEADING)
        out.writelines(table_row(m) for m in mutants)


def main():
    options = parse_options()
    started = time.monotonic()
    base, mutants = collect(options)
    every = len(mutants)
    if options.max_per_line:
        mutants = at_most_per_line(mutants, options.max_per_line)
    if options.list:
        for mutant in mutants:
            print(mutant.describe())
        return
    print(f"mutants: {len(mutants)} faults in {len({m.where() for m in mutants})} lines against "
          f"{base[:12]}, {options.jobs} at a time", flush=True)
    os.makedirs(options.work, exist_ok=True)
    if mutants:
        checked_in_turn(options, mutants)
    counts = {k: sum(m.outcome == k for m in mutants)
              for k in ("caught", "survived", "did not build", "timed out")}
    minutes, seconds = divmod(int(time.monotonic() - started), 60)
    bound = f" (at most {options.max_per_line} a line: {len(mutants)} of {every})" if len(mutants) < every else ""
    print(f"mutants: planted {len(mutants)}{bound}, caught {counts['caught']}, survived {counts['survived']}, "
          f"did not build {counts['did not build']}, timed out {counts['timed out']}, in {minutes}m{seconds:02d}s")
    if mutants:
        print(f"mutants: every fault and its outcome in {options.out}")


if __name__ == "__main__":
    main()
