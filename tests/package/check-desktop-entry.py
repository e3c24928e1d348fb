#!/usr/bin/env python3
"""The desktop entry passes desktop-file-validate, takes files (Exec with
%F), and its MimeType is what the window's open-file filter accepts: every
type the system's MIME database gives an extension of the filter is listed,
and every listed type belongs to such an extension.

    check-desktop-entry.py ENTRY FILTER_SOURCE [GLOBS2]
"""
import re
import subprocess
import sys


def entry_keys(path):
    keys = {}
    for line in open(path, encoding="utf-8"):
        if "=" in line and not line.startswith("#"):
            key, value = line.rstrip("\n").split("=", 1)
            keys[key] = value
    return keys


def filter_extensions(source):
    return {mask.lower() for mask in re.findall(r"\*\.(\w+)", open(source, encoding="utf-8").read())}


def media_globs(globs2):
    """extension -> the media types the database gives it (not text types,
    such as Qt Linguist's *.ts)."""
    types = {}
    for line in open(globs2, encoding="utf-8"):
        if line.startswith("#"):
            continue
        _, mime, pattern = line.rstrip("\n").split(":")[:3]
        if pattern.startswith("*.") and not mime.startswith("text/"):
            types.setdefault(pattern[2:].lower(), set()).add(mime)
    return types


def main():
    entry, source = sys.argv[1:3]
    globs2 = sys.argv[3] if len(sys.argv) > 3 else "/usr/share/mime/globs2"
    failures = []
    validation = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
    if validation.returncode != 0 or validation.stdout.strip():
        failures.append("desktop-file-validate:\n" + validation.stdout + validation.stderr)

    keys = entry_keys(entry)
    if keys.get("Exec") != "velmora %F":
        failures.append("Exec is %r, not 'velmora %%F'" % keys.get("Exec"))
    listed = [t for t in keys.get("MimeType", "").split(";") if t]
    if len(listed) != len(set(listed)):
        failures.append("MimeType lists a type twice")
    listed = set(listed)

    extensions = filter_extensions(source)
    if len(extensions) < 40:
        failures.append("only %d extensions found in %s" % (len(extensions), source))
    known = media_globs(globs2)
    accepted = set()
    for extension in sorted(extensions):
        for mime in sorted(known.get(extension, ())):
            accepted.add(mime)
            if mime not in listed:
                failures.append("*.%s is %s, which MimeType lacks" % (extension, mime))
    for mime in sorted(listed - accepted):
        failures.append("%s is no type of an extension of the open-file filter" % mime)

    for failure in failures:
        print("FAIL", failure)
    if failures:
        return 1
    print("ok: %d types for %d extensions" % (len(listed), len(extensions)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
