#!/usr/bin/env python3
"""The AppStream metainfo passes `appstreamcli validate --no-net`, launches
the desktop entry it is installed with, shares its categories, provides the
programs the build installs, shows screenshots of docs/ from the web site,
and has its name, summary and description in English and Chinese.

    check-metainfo.py METAINFO ENTRY DOCS_FOLDER PROGRAM...
"""
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

LANG = "{http://www.w3.org/XML/1998/namespace}lang"
SITE = "https://velmora.example.org/"


def languages(elements):
    return {element.get(LANG, "en") for element in elements}


def main():
    metainfo, entry, docs = sys.argv[1:4]
    programs = set(sys.argv[4:])
    failures = []
    validation = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo],
                                capture_output=True, text=True)
    if validation.returncode != 0:
        failures.append("appstreamcli validate:\n" + validation.stdout + validation.stderr)

    component = ElementTree.parse(metainfo).getroot()
    identifier = component.findtext("id")
    if os.path.basename(metainfo) != identifier + ".metainfo.xml":
        failures.append("the file is not named after the id %s" % identifier)
    launchable = component.findtext("launchable[@type='desktop-id']")
    if launchable != os.path.basename(entry):
        failures.append("launches %s, not %s" % (launchable, os.path.basename(entry)))

    for tag in ("name", "summary", "developer_name"):
        if not component.findall(tag):
            failures.append("no %s" % tag)
    for tag in ("summary", "description/p"):
        found = languages(component.findall(tag))
        if found != {"en", "zh_CN"}:
            failures.append("%s in %s, not in en and zh_CN" % (tag, sorted(found)))

    entry_categories = set()
    for line in open(entry, encoding="utf-8"):
        if line.startswith("Categories="):
            entry_categories = {c for c in line.strip().split("=", 1)[1].split(";") if c}
    categories = {c.text for c in component.findall("categories/category")}
    if categories != entry_categories:
        failures.append("categories %s, the entry's %s" % (sorted(categories), sorted(entry_categories)))

    provided = {b.text for b in component.findall("provides/binary")}
    if provided != programs:
        failures.append("provides %s, the build installs %s" % (sorted(provided), sorted(programs)))

    images = [i.text for i in component.findall("screenshots/screenshot/image")]
    if not images:
        failures.append("no screenshots")
    for image in images:
        if not image.startswith(SITE + "docs/"):
            failures.append("%s is not under %sdocs/" % (image, SITE))
        elif not os.path.isfile(os.path.join(docs, image[len(SITE + "docs/"):])):
            failures.append("%s is no picture in %s" % (image, docs))
    if component.find("content_rating[@type='oars-1.1']") is None:
        failures.append("no OARS 1.1 content rating")

    for failure in failures:
        print("FAIL", failure)
    if failures:
        return 1
    print("ok: %s with %d screenshots" % (identifier, len(images)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
