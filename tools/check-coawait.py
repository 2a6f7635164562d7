#!/usr/bin/env python3
"""Finds co_await expressions that g++ 12 compiles wrongly.

g++ 12 destroys twice a temporary with a non-trivial destructor written inside a co_await
expression: a capturing lambda (`co_await WaitUntil([p] { ... })`) or a string built in place
(`co_await Open(std::string(path))`). The fix is to name the awaitable, or the argument, in a
local first. Usage: check-coawait.py DIR_OR_FILE...; exits 1 and lists the sites it found.
"""

import pathlib
import re
import sys

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}

# A lambda introducer with at least one capture: '[' not preceded by what ends an operand
# (which would make it a subscript), then captures, then '(', '{', 'mutable' or '->'.
CAPTURING_LAMBDA = re.compile(r"(?<![\w\]\)\s])\s*\[([^\[\]]*\S[^\[\]]*)\]\s*(\(|\{|mutable\b|->)")
STRING_TEMPORARY = re.compile(r"\bstd::(string|wstring)\s*[\({]")


def blank_comments_and_literals(text):
    """Replaces comments and the insides of string and character literals with spaces, keeping
    line breaks, so offsets still map to lines."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('"' + re.sub(r"[^\n]", " ", text[i + 1:j - 1]) + '"')
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * max(0, j - i - 2) + (c if j - i >= 2 else ""))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def awaited_expression(code, start):
    """The text from `start` to the end of the awaited expression: a ';' or ',' at the same
    nesting depth, or a closing bracket that opened before it."""
    depth = 0
    for j in range(start, len(code)):
        c = code[j]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                return code[start:j]
            depth -= 1
        elif c in ";," and depth == 0:
            return code[start:j]
    return code[start:]


def findings(text):
    """(line, what) for each faulty co_await in the source `text`."""
    code = blank_comments_and_literals(text)
    found = []
    for m in re.finditer(r"\bco_await\b", code):
        expr = awaited_expression(code, m.end())
        line = code.count("\n", 0, m.start()) + 1
        if CAPTURING_LAMBDA.search(expr):
            found.append((line, "a capturing lambda inside co_await"))
        elif STRING_TEMPORARY.search(expr):
            found.append((line, "a string temporary inside co_await"))
    return found


SELF_TEST = [
    ("co_await WaitUntil([p] { return p->x; });", True),
    ("co_await WaitUntil([&]() mutable { return true; }, phase);", True),
    ("co_await Open(std::string(path));", True),
    ("if (co_await Find(std::string{name})) {}", True),
    ("co_await WaitUntil([] { return true; });", False),
    ("co_await loads[i];", False),
    ("auto w = WaitUntil([p] { return true; });\nco_await w;", False),
    ("// co_await WaitUntil([p] {});", False),
    ("co_await Say(\"[p] { std::string(\");", False),
]


def self_test():
    failed = 0
    for source, flagged in SELF_TEST:
        if bool(findings(source)) != flagged:
            print(f"self-test: {'missed' if flagged else 'wrongly flagged'}: {source}")
            failed += 1
    return 1 if failed else 0


def main(args):
    if args == ["--self-test"]:
        return self_test()
    if not args:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    files = []
    for arg in args:
        p = pathlib.Path(arg)
        if p.is_dir():
            files += sorted(f for f in p.rglob("*") if f.suffix in SOURCE_SUFFIXES)
        else:
            files.append(p)
    bad = 0
    for f in files:
        for line, what in findings(f.read_text(encoding="utf-8", errors="replace")):
            print(f"{f}:{line}: {what}; name the awaitable (or the argument) in a local first")
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
