#!/usr/bin/env python3
"""A program's man page renders without a warning and names every option
that the program's -h prints.

    check-man-page.py PROGRAM PAGE
"""
import re
import subprocess
import sys

# An option in a usage text: a dash or two at the start of a word, a letter,
# then letters, digits, colons and dashes, and "=value" when it has one.
OPTION = re.compile(r"(?<![\w-])--?[A-Za-z][A-Za-z0-9:-]*(?:=[a-z]+)?")


def options_of(usage):
    return sorted(set(match.group(0).rstrip(":-") for match in OPTION.finditer(usage)))


def main():
    program, page = sys.argv[1:3]
    usage = subprocess.run([program, "-h"], capture_output=True, text=True, check=True).stdout
    # -k: the pages hold UTF-8 text; a wide line keeps every option on one line.
    rendered = subprocess.run(
        ["groff", "-k", "-man", "-Tutf8", "-ww", "-rLL=200n", "-P-cbou", page],
        capture_output=True, text=True)
    failures = []
    if rendered.returncode != 0 or rendered.stderr:
        failures.append("groff: status %d\n%s" % (rendered.returncode, rendered.stderr))
    # groff prints \- as a minus sign and may hyphenate with U+2010.
    text = rendered.stdout.replace("\u2212", "-").replace("\u2010", "-")
    words = set(re.findall(r"[^\s,.;()\[\]|]+", text))
    options = options_of(usage)
    if not options:
        failures.append("no options found in the output of %s -h" % program)
    for option in options:
        if option not in words:
            failures.append("%s is not in %s" % (option, page))
    for failure in failures:
        print("FAIL", failure)
    if failures:
        return 1
    print("ok: %d options of %s -h in %s" % (len(options), program, page))
    return 0


if __name__ == "__main__":
    sys.exit(main())
