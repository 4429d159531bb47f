#!/usr/bin/env python3
"""Checks the built operation guide's device lists against the lists the tool shows.

devices.txt (written by guide_devices_gen from the kinds tables, kept current by the
native tree's tests) names each device the tool lists with the guide page it belongs
on, in the guide's order, and with "-" each kind of the library's table that the tool
does not list. Every listed name must stand on its page of the PDF, in that order and
as a whole name (not the start of a longer one, "NEC Aterm ITX72" inside
"NEC Aterm ITX72 (USB)"); no unlisted kind may be named anywhere in the guide.

Usage: check_guide_devices.py GUIDE.pdf devices.txt
Exit 77 when poppler's pdftotext is missing.
"""
import re
import shutil
import subprocess
import sys


def squeeze(text):
    # Blanks (ASCII and ideographic) and line breaks go: text extraction places them
    # its own way, and a cell breaks its list between names.
    return re.sub(r"[\s\u3000]", "", text)


def page_text(pdf, first, last=None):
    out = subprocess.run(["pdftotext", "-f", str(first), "-l", str(last or first), pdf, "-"],
                         check=True, capture_output=True)
    return squeeze(out.stdout.decode("utf-8"))


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    pdf, listing = sys.argv[1], sys.argv[2]
    if not shutil.which("pdftotext"):
        print("no poppler-utils: skipped")
        return 77
    pages, unlisted = {}, []
    with open(listing, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            page, name = line.rstrip("\n").split("\t")
            if page == "-":
                unlisted.append(name)
            else:
                pages.setdefault(int(page), []).append(name)
    if not pages:
        print("FAIL: no devices in " + listing)
        return 1

    failures = 0
    for page, names in sorted(pages.items()):
        text = page_text(pdf, page)
        at, missing = 0, 0
        for name in names:
            wanted = squeeze(name)
            found = text.find(wanted, at)
            # A whole name: what follows is not more of a longer name.
            while found >= 0 and text[found + len(wanted):found + len(wanted) + 1] == "(":
                found = text.find(wanted, found + 1)
            if found < 0:
                where = "" if wanted in text else " (nowhere on the page)"
                print(f"FAIL: page {page}: \"{name}\" missing or out of order{where}")
                missing += 1
                continue
            at = found + len(wanted)
        if missing == 0:
            print(f"ok: page {page}: {len(names)} devices")
        failures += missing

    whole = page_text(pdf, 1, 9999)
    named = 0
    for name in unlisted:
        # The whole name, the model, and the model's last part when it says enough
        # ("ALEX-TD505", "TD505").
        model = name.split(" ")[-1]
        forms = {squeeze(name), model}
        if len(model.split("-")[-1]) >= 4:
            forms.add(model.split("-")[-1])
        if any(form in whole for form in forms):
            print(f"FAIL: the guide names \"{name}\", which the tool does not list")
            named += 1
    if named == 0:
        print(f"ok: {len(unlisted)} kinds the tool does not list are named nowhere")
    failures += named
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
