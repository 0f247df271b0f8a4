#!/usr/bin/env python3
"""The game's export read back by readers that are not the game's own.

  export_readers.py GAME WORK python   Python's csv module and json.tool, and
                                       the workbook's own XML
  export_readers.py GAME WORK office   LibreOffice: the workbook and the CSV
                                       opened with its default options (through
                                       its UNO bridge), and the CSV imported as
                                       text (to .ods and .xlsx)

Every answer file is made here from bytes, and what each reader gets is
compared with this script's own decoding of those bytes: code page 850
through Python's codec, the control codes as the Unicode control pictures.
Exit status 0 passed, 1 failed, 77 skipped (with the reason printed).
"""
import csv
import json
import os
import re
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ET
import zipfile

CRLF = b"\r\n"


def visible(line):
    out = []
    for b in line:
        if b < 0x20:
            out.append(chr(0x2400 + b))
        elif b == 0x7F:
            out.append("\u2421")
        else:
            out.append(bytes([b]).decode("cp850"))
    return "".join(out)


def tricky_records():
    """Records whose answers hold what a CSV reader can get wrong."""
    controls = bytes(b for b in range(1, 0x20) if b not in (0x0A, 0x0D)) + b"\x7f"
    high = bytes(range(0x80, 0x100))
    specials = [
        b"a,b", b'"lainaus"', b'sanoi "ei", ja l\x84hti', b"  kaksi alussa", b"lopussa ",
        b" ", b"\x84\x94\x86\x8e\x99\x8f", controls, controls[:10], b"\x09alkaa sarkaimella",
        high[:64], high[64:], b",", b'"', b'""', b"=1+1", b"+358 40 123 4567", b"007",
        b"1,5", b"-3", b"'heittomerkki", b";puolipiste;", b"\xff(nbsp)\xff",
        b'=HYPERLINK("http://example.invalid/x","napsauta")', b"=cmd|' /C calc'!A0",
        b"@SUM(1+1)*cmd|' /C calc'!A0", b"-2+3", b"+1", b"_x0041_", b"=1,5",
    ]
    records = []
    names = [b"\x8e\x84li\x94", b"a,b", b'"Bo"', b" Eka", b"\x01\x7f", b"\xff", b"Matti", b"\x86"]
    for r, name in enumerate(names):
        rec = [name]
        for q in range(2, 101):
            rec.append(specials[(r * 7 + q) % len(specials)] if q % 3 else b"vastaus %d" % q)
        records.append(rec)
    return records


def many_records(n):
    """n records; every answer tells where it belongs."""
    records = []
    for r in range(1, n + 1):
        rec = [b"p%d" % r]
        for q in range(2, 101):
            rec.append(b"r%d,q%d \x84" % (r, q) if (r + q) % 5 == 0 else b"r%dq%d" % (r, q))
        records.append(rec)
    return records


def write_answer_file(folder, records):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "vastot.dat"), "wb") as f:
        for rec in records:
            f.write(CRLF.join(rec) + CRLF)
        f.write(CRLF)


def game(binary, *args):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([binary, *args], env=env, capture_output=True, timeout=300)


class Checks:
    def __init__(self):
        self.failures = 0

    def equal(self, what, got, expected):
        if got == expected:
            return
        self.failures += 1
        detail = ""
        if isinstance(got, list) and isinstance(expected, list):
            if len(got) != len(expected):
                detail = f"{len(got)} rows, expected {len(expected)}"
            else:
                for i, (g, e) in enumerate(zip(got, expected)):
                    if g != e:
                        if isinstance(g, list) and isinstance(e, list) and len(g) == len(e):
                            j = next(j for j in range(len(g)) if g[j] != e[j])
                            detail = f"row {i + 1}, column {j + 1}: {g[j]!r}, expected {e[j]!r}"
                        else:
                            detail = f"row {i + 1}: {g!r:.300}, expected {e!r:.300}"
                        break
        else:
            detail = f"{got!r:.300}, expected {expected!r:.300}"
        print(f"FAIL {what}: {detail}")

    def true(self, what, ok, detail=""):
        if not ok:
            self.failures += 1
            print(f"FAIL {what} {detail}")


def neutralised(text):
    """A CSV field as a spreadsheet cannot take it for a formula."""
    return "'" + text if text[:1] in ("=", "+", "-", "@", "\t", "\r") else text


def expected_rows(records, safe=False):
    rows = [[visible(line) for line in rec] for rec in records]
    return [[neutralised(t) for t in row] for row in rows] if safe else rows


def export_csv(checks, binary, folder, name, *extra):
    out = os.path.join(folder, name)
    r = game(binary, "--data-dir", folder, "--export", "csv", out, *extra)
    checks.equal(f"{name}: exit status", r.returncode, 0)
    checks.equal(f"{name}: standard error", r.stderr, b"")
    return out


def header_is_right(checks, what, header):
    checks.equal(f"{what}: header length", len(header), 100)
    checks.equal(f"{what}: first heading", header[0], "Pelaaja")
    checks.equal(f"{what}: second heading", header[1], "Anna puhelinnumerosi.")
    checks.true(f"{what}: headings", all(header) and len(set(header)) == 100)


def run_python(binary, work):
    checks = Checks()
    folder = os.path.join(work, "tricky")
    records = tricky_records()
    write_answer_file(folder, records)
    expected = expected_rows(records)

    for name, extra, encoding in (("plain.csv", (), "utf-8"), ("bom.csv", ("--bom",), "utf-8-sig"),
                                  ("typed.csv", ("--as-typed",), "utf-8")):
        path = export_csv(checks, binary, folder, name, *extra)
        raw = open(path, "rb").read()
        checks.equal(f"{name}: byte order mark", raw.startswith(b"\xef\xbb\xbf"), "--bom" in extra)
        with open(path, newline="", encoding=encoding) as f:
            rows = list(csv.reader(f, strict=True))
        header_is_right(checks, name, rows[0])
        # Fields that start like a formula carry the apostrophe unless typed.
        checks.equal(f"{name}: rows", rows[1:], expected_rows(records, "--as-typed" not in extra))
        # RFC 4180: CR LF after every row, quoting only where it is needed.
        checks.true(f"{name}: CR LF rows", raw.count(b"\r\n") == len(records) + 1 and
                    raw.count(b"\n") == raw.count(b"\r\n"))
        checks.true(f"{name}: plain fields unquoted", b',vastaus 3,' in raw)

    r = game(binary, "--data-dir", folder, "--export", "json")
    checks.equal("json: exit status", r.returncode, 0)
    path = os.path.join(folder, "out.json")
    open(path, "wb").write(r.stdout)
    tool = subprocess.run([sys.executable, "-m", "json.tool", path], capture_output=True)
    checks.equal("json.tool: exit status", tool.returncode, 0)
    checks.equal("json.tool: complaints", tool.stderr, b"")
    data = json.loads(r.stdout.decode("utf-8"))
    checks.equal("json: records", [[d["name"]] for d in data], [[e[0]] for e in expected])
    checks.equal("json: answers", [d["answers"] for d in data], expected)
    checks.equal("json: keys", {tuple(sorted(d)) for d in data}, {("answers", "name")})

    # The workbook as its XML says: every cell a string, as typed.
    xlsx = os.path.join(folder, "tricky.xlsx")
    r = game(binary, "--data-dir", folder, "--export", "xlsx", xlsx)
    checks.equal("xlsx: exit status", r.returncode, 0)
    checks.equal("xlsx: standard error", r.stderr, b"")
    rows = xlsx_rows(xlsx, strings_only=True)
    header_is_right(checks, "xlsx", rows[0] if rows else [""])
    checks.equal("xlsx: cells", [r + [""] * (100 - len(r)) for r in rows[1:]], expected)

    # A file whose line ends another tool changed reads the same.
    lf = os.path.join(work, "lf")
    os.makedirs(lf, exist_ok=True)
    raw = open(os.path.join(folder, "vastot.dat"), "rb").read()
    open(os.path.join(lf, "vastot.dat"), "wb").write(raw.replace(b"\r\n", b"\n"))
    same = game(binary, "--data-dir", lf, "--export", "csv")
    checks.equal("LF file", same.stdout, open(os.path.join(folder, "plain.csv"), "rb").read())
    return checks.failures


# --- LibreOffice -------------------------------------------------------------

NS = {
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
}


def q(tag):
    prefix, local = tag.split(":")
    return "{%s}%s" % (NS[prefix], local)


def ods_paragraph(p):
    out = [p.text or ""]
    for child in p:
        if child.tag == q("text:s"):
            out.append(" " * int(child.get(q("text:c"), "1")))
        elif child.tag == q("text:tab"):
            out.append("\t")
        elif child.tag == q("text:line-break"):
            out.append("\n")
        else:
            out.append(ods_paragraph(child))
        out.append(child.tail or "")
    return "".join(out)


def ods_rows(path):
    root = ET.fromstring(zipfile.ZipFile(path).read("content.xml"))
    table = root.find(".//" + q("table:table"))
    rows = []
    for row in table.iter(q("table:table-row")):
        cells = []
        for cell in row:
            if cell.tag not in (q("table:table-cell"), q("table:covered-table-cell")):
                continue
            text = "\n".join(ods_paragraph(p) for p in cell.findall(q("text:p")))
            cells += [text] * int(cell.get(q("table:number-columns-repeated"), "1"))
        while cells and cells[-1] == "":
            cells.pop()
        rows += [cells] * int(row.get(q("table:number-rows-repeated"), "1"))
    while rows and not rows[-1]:
        rows.pop()
    return rows


def xlsx_text(s):
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), s)


def xlsx_rows(path, strings_only=False):
    z = zipfile.ZipFile(path)
    shared = []
    if "xl/sharedStrings.xml" in z.namelist():
        for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall(q("m:si")):
            shared.append(xlsx_text("".join(t.text or "" for t in si.iter(q("m:t")))))
    sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    rows = []
    for row in sheet.iter(q("m:row")):
        cells = {}
        for c in row.findall(q("m:c")):
            col = 0
            for ch in re.match(r"[A-Z]+", c.get("r")).group(0):
                col = col * 26 + ord(ch) - 64
            v = c.find(q("m:v"))
            if strings_only and c.get("t") not in ("s", "inlineStr"):
                cells[col] = ("not a string", c.get("t"), c.find(q("m:f")) is not None)
            elif c.get("t") == "s":
                cells[col] = shared[int(v.text)]
            elif c.get("t") == "inlineStr":
                cells[col] = xlsx_text("".join(t.text or "" for t in c.iter(q("m:t"))))
            else:
                cells[col] = v.text if v is not None else ""
        rows.append([cells.get(i, "") for i in range(1, max(cells, default=0) + 1)])
    return rows


class Office:
    """One LibreOffice of a profile of its own, driven through its UNO bridge
    on a named pipe, stopped again when the block ends."""

    def __init__(self, soffice, work):
        self.soffice = soffice
        self.profile = "file://" + os.path.abspath(os.path.join(work, "uno-profile"))
        self.pipe = f"visamestari-export-{os.getpid()}"

    def __enter__(self):
        import uno
        from com.sun.star.connection import NoConnectException
        self.uno = uno
        self.proc = subprocess.Popen(
            [self.soffice, f"-env:UserInstallation={self.profile}", "--headless", "--invisible",
             "--norestore", "--nologo", "--nodefault", f"--accept=pipe,name={self.pipe};urp;"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        # Polled until it answers; the limit is a hang guard only.
        deadline = time.monotonic() + 120
        while True:
            try:
                ctx = resolver.resolve(f"uno:pipe,name={self.pipe};urp;StarOffice.ComponentContext")
                break
            except NoConnectException:
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    self.__exit__(None, None, None)
                    raise RuntimeError("LibreOffice did not start")
                time.sleep(0.1)
        self.desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        return self

    def __exit__(self, *exc):
        try:
            if getattr(self, "desktop", None) is not None:
                self.desktop.terminate()
            self.proc.wait(timeout=60)
        except Exception:
            self.proc.kill()
            self.proc.wait()

    def open(self, path):
        """The document as LibreOffice opens it with its default options."""
        from com.sun.star.beans import PropertyValue
        hidden = PropertyValue()
        hidden.Name, hidden.Value = "Hidden", True
        url = self.uno.systemPathToFileUrl(os.path.abspath(path))
        return self.desktop.loadComponentFromURL(url, "_blank", 0, (hidden,))


def used_cells(sheet):
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    end = cursor.RangeAddress
    return sheet.getCellRangeByPosition(0, 0, end.EndColumn, end.EndRow)


def cells_of_kind(sheet, flag):
    return len(sheet.queryContentCells(flag).RangeAddresses)


def widest_texts(header, rows):
    return [max(len(r[c]) for r in [header] + rows) for c in range(len(header))]


def check_workbook(checks, office, label, path, records):
    from com.sun.star.awt.FontWeight import BOLD, NORMAL
    from com.sun.star.sheet.CellFlags import FORMULA, VALUE
    from com.sun.star.table.CellContentType import TEXT
    expected = expected_rows(records)
    doc = office.open(path)
    try:
        checks.equal(f"{label}: sheets", doc.Sheets.ElementNames, ("Vastaukset",))
        sheet = doc.Sheets.getByIndex(0)
        rows = [list(r) for r in used_cells(sheet).DataArray]
        header_is_right(checks, label, rows[0] if rows else [""])
        # Every cell is text (a number would come back as a float) and what
        # the player typed, "007", "=1+1" and "_x0041_" included.
        checks.equal(f"{label}: cells", rows[1:], expected)
        checks.equal(f"{label}: formula cells", cells_of_kind(sheet, FORMULA), 0)
        checks.equal(f"{label}: number cells", cells_of_kind(sheet, VALUE), 0)
        for r, rec in enumerate(records):
            for c, line in enumerate(rec):
                if line.startswith(b"=HYPERLINK"):
                    cell = sheet.getCellByPosition(c, r + 1)
                    checks.true(f"{label}: {visible(line)} is text", cell.Type == TEXT and
                                cell.String == visible(line), f"{cell.Type} {cell.String!r}")
        weights = [sheet.getCellByPosition(c, r).CharWeight for r in (0, 1) for c in range(100)]
        checks.equal(f"{label}: header bold", set(weights[:100]), {BOLD})
        checks.equal(f"{label}: answers not bold", set(weights[100:]), {NORMAL})
        view = doc.CurrentController
        checks.true(f"{label}: header frozen", view.hasFrozenPanes() and view.SplitRow == 1 and
                    view.SplitColumn == 0, f"{view.hasFrozenPanes()} {view.SplitRow}")
        # Widths in 1/100 mm; a character of the standard font is about 1.9 mm.
        widths = [sheet.Columns.getByIndex(c).Width for c in range(100)]
        widest = widest_texts(rows[0], expected)
        for c in range(100):
            checks.true(f"{label}: column {c + 1} fits its {widest[c]} characters",
                        widths[c] >= widest[c] * 180, f"{widths[c] / 100} mm")
        checks.true(f"{label}: widths follow the texts",
                    widths[widest.index(max(widest))] == max(widths) and
                    widths[widest.index(min(widest))] == min(widths), f"{widths}")
    finally:
        doc.close(True)


def check_safe_csv(checks, office, label, path, records):
    """The CSV as LibreOffice opens it without asking: code page and number
    guesses of its own, but no formula, and every answer that starts like
    one shown as typed after its apostrophe."""
    from com.sun.star.sheet.CellFlags import FORMULA
    doc = office.open(path)
    try:
        sheet = doc.Sheets.getByIndex(0)
        checks.equal(f"{label}: formula cells", cells_of_kind(sheet, FORMULA), 0)
        rows = [list(r) for r in used_cells(sheet).DataArray]
        compared = 0
        for r, row in enumerate(expected_rows(records, safe=True)):
            for c, text in enumerate(row):
                if text.startswith("'") and text.isascii():
                    checks.equal(f"{label}: row {r + 2}, column {c + 1}", rows[r + 1][c], text)
                    compared += 1
        checks.true(f"{label}: answers like formulas compared", compared > 100, str(compared))
    finally:
        doc.close(True)


def run_office(binary, work):
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        print("SKIP: soffice is not installed (Debian's libreoffice-calc provides it)")
        return 77
    try:
        import uno  # noqa: F401
    except ImportError:
        print(f"SKIP: {sys.executable} has no LibreOffice bridge (Debian's python3-uno)")
        return 77
    checks = Checks()
    tricky = os.path.join(work, "office-tricky")
    write_answer_file(tricky, tricky_records())
    many = os.path.join(work, "office-many")
    write_answer_file(many, many_records(1000))

    # The workbook and the safe CSV, opened as a person opens them.
    workbooks = []
    for folder, name, records in ((tricky, "tricky.xlsx", tricky_records()),
                                  (many, "many.xlsx", many_records(1000))):
        out = os.path.join(folder, name)
        r = game(binary, "--data-dir", folder, "--export", "xlsx", out)
        checks.equal(f"{name}: exit status", r.returncode, 0)
        checks.equal(f"{name}: standard error", r.stderr, b"")
        workbooks.append((name, out, records))
    safe = [("safe.csv", export_csv(checks, binary, tricky, "safe.csv")),
            ("safe-bom.csv", export_csv(checks, binary, tricky, "safe-bom.csv", "--bom"))]
    started = time.monotonic()
    with Office(soffice, work) as office:
        for name, path, records in workbooks:
            check_workbook(checks, office, name, path, records)
        for name, path in safe:
            check_safe_csv(checks, office, name, path, tricky_records())
    print(f"LibreOffice opened {len(workbooks) + len(safe)} files in "
          f"{time.monotonic() - started:.1f} s")

    # The CSV as typed, every column imported as text as the README tells a
    # person to: then "007" and "+358 ..." stay as typed and "=1+1" is no
    # formula.
    cases = {}
    cases["tricky"] = (export_csv(checks, binary, tricky, "tricky.csv", "--as-typed"),
                       tricky_records())
    cases["bom"] = (export_csv(checks, binary, tricky, "bom.csv", "--bom", "--as-typed"),
                    tricky_records())
    cases["many"] = (export_csv(checks, binary, many, "many.csv", "--as-typed"), many_records(1000))
    columns = "/".join(f"{c}/2" for c in range(1, 101))
    in_filter = f"CSV:44,34,76,1,{columns}"
    profile = "file://" + os.path.abspath(os.path.join(work, "office-profile"))
    out = os.path.join(work, "office-out")
    csvs = [path for path, _ in cases.values()]
    started = time.monotonic()
    for fmt in ("ods", "xlsx"):
        r = subprocess.run([soffice, f"-env:UserInstallation={profile}", "--headless",
                            "--norestore", f"--infilter={in_filter}", "--convert-to", fmt,
                            "--outdir", out, *csvs], capture_output=True, timeout=600)
        checks.equal(f"soffice --convert-to {fmt}: exit status", r.returncode, 0)
    print(f"soffice converted {len(csvs)} files to ods and xlsx in "
          f"{time.monotonic() - started:.1f} s")

    for label, (path, records) in cases.items():
        expected = expected_rows(records)
        base = os.path.splitext(os.path.basename(path))[0]
        for fmt, reader in (("ods", ods_rows), ("xlsx", xlsx_rows)):
            converted = os.path.join(out, f"{base}.{fmt}")
            if not os.path.exists(converted):
                checks.true(f"{label}.{fmt}", False, "was not written")
                continue
            rows = reader(converted)
            header_is_right(checks, f"{label}.{fmt}", rows[0] if rows else [""])
            # Cells that end in blanks are kept; the reader trims nothing.
            checks.equal(f"{label}.{fmt}: cells", [r + [""] * (100 - len(r)) for r in rows[1:]],
                         expected)
    return checks.failures


def main():
    binary, work, mode = sys.argv[1], sys.argv[2], sys.argv[3]
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    result = run_python(binary, work) if mode == "python" else run_office(binary, work)
    if result == 77:
        return 77
    print("passed" if result == 0 else f"{result} checks failed")
    return 0 if result == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
