#!/usr/bin/env python3
"""The software centre's view of the metainfo: appstreamcli convert reads it
as the centres do, and every language that has a summary must come out with
a whole description too. AppStream drops a translated description that
leaves paragraphs out, and a Finnish user would then read English.

    metainfo_languages.py METAINFO
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def main(metainfo):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "collection.xml")
        subprocess.run(["appstreamcli", "convert", "--format=xml", os.path.abspath(metainfo), out],
                       check=True, stdout=subprocess.DEVNULL)
        component = ET.parse(out).getroot().find("component")
    summaries = {s.get(LANG, "C") for s in component.findall("summary")}
    paragraphs = {d.get(LANG, "C"): len(d.findall("p")) for d in component.findall("description")}
    captions = {c.get(LANG, "C") for c in component.iter("caption")}
    print("summary:", sorted(summaries), "description paragraphs:", paragraphs,
          "captions:", sorted(captions))
    faults = []
    for lang in sorted(summaries - {"C"}):
        if paragraphs.get(lang) != paragraphs.get("C"):
            faults.append(f"{lang}: {paragraphs.get(lang, 0)} of {paragraphs.get('C')} "
                          "description paragraphs survive")
        if lang not in captions:
            faults.append(f"{lang}: no screenshot caption")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults or len(summaries) < 2 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
