#!/usr/bin/env python3
"""Writes compose_table.inc (beside it) and tests/unit/compose_cases.inc
from Python's Unicode data: the canonical compositions of a character with
one mark of U+0300-U+036F, the combining class of every combining mark the
screen drops, and NFC's result for sequences the unit test checks. Run by
hand after a change: python3 src/text/make_compose_table.py"""
import os
import sys
import unicodedata

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))

# The blocks of combining diacritical marks: the marks that follow a base
# character in names and that the screen draws as part of it.
MARK_BLOCKS = [(0x0300, 0x0370), (0x1AB0, 0x1B00), (0x1DC0, 0x1E00), (0x20D0, 0x2100), (0xFE20, 0xFE30)]
# The bases looked at: everything before the CJK blocks, Hangul apart.
BASES = range(0x20, 0x3000)


def nfc(s):
    return unicodedata.normalize("NFC", s)


def is_mark(u):
    return unicodedata.category(chr(u)) in ("Mn", "Me", "Mc")


marks = [u for lo, hi in MARK_BLOCKS for u in range(lo, hi) if is_mark(u)]
# The primary composites: a character whose canonical decomposition is a
# base and one mark of U+0300-U+036F, and that NFC composes again (not one
# of the composition exclusions).
pairs = []
for c in BASES:
    d = unicodedata.decomposition(chr(c))
    if not d or d.startswith("<") or len(d.split()) != 2:
        continue
    base, mark = (int(x, 16) for x in d.split())
    if 0x300 <= mark < 0x370 and nfc(chr(base) + chr(mark)) == chr(c):
        pairs.append((base, mark, c))
pairs.sort()
assert all(b < 0x10000 and c < 0x10000 for b, _, c in pairs)

out = [
    "// Made by make_compose_table.py from the Unicode data of Python %s" % sys.version.split()[0],
    "// (Unicode %s); not edited by hand." % unicodedata.unidata_version,
    "",
    "// A base character and a mark of U+0300-U+036F, and the character NFC",
    "// makes of them (its canonical decomposition); sorted by base, then mark.",
    "const Composition kCompositions[] = {",
]
for b, m, c in pairs:
    out.append("    {0x%04X, 0x%02X, 0x%04X}," % (b, m - 0x300, c))
out += [
    "};",
    "",
    "// The entries of kCompositions sorted by the character they make.",
    "const uint16_t kByComposed[] = {",
]
order = sorted(range(len(pairs)), key=lambda i: pairs[i][2])
for i in range(0, len(order), 12):
    out.append("    " + " ".join("%d," % k for k in order[i:i + 12]))
out += [
    "};",
    "",
    "// Every combining mark of the blocks of combining diacritical marks and",
    "// its canonical combining class; sorted.",
    "const MarkClass kMarkClasses[] = {",
]
for u in marks:
    out.append("    {0x%04X, %d}," % (u, unicodedata.combining(chr(u))))
out.append("};")
with open(os.path.join(here, "compose_table.inc"), "w") as f:
    f.write("\n".join(out) + "\n")

# The unit test's cases: a base and up to two marks, and what the screen
# shows: NFC's first character, the base with the marks that compose into
# it (the others dropped).
cases = []
for b, m, c in pairs:
    cases.append((b, [m]))
latin = list(range(0x41, 0x5B)) + list(range(0x61, 0x7B)) + list(range(0xC0, 0x180))
for b in latin:
    for m in (0x300, 0x301, 0x302, 0x303, 0x308, 0x30A, 0x30C, 0x323, 0x327, 0x328, 0x338, 0x34F, 0x35C):
        cases.append((b, [m]))
two = [0x300, 0x301, 0x302, 0x306, 0x308, 0x30C, 0x31B, 0x323, 0x327, 0x34F, 0x20D7]
for b in (0x41, 0x61, 0x65, 0x6F, 0x73, 0x75, 0x3B1, 0x433):
    for m1 in two:
        for m2 in two:
            cases.append((b, [m1, m2]))
lines = [
    "// Made by make_compose_table.py: NFC of Python %s (Unicode %s)."
    % (sys.version.split()[0], unicodedata.unidata_version),
    "// A base, up to two marks (0 for none), and the character shown.",
]
seen = set()
for b, ms in cases:
    key = (b, tuple(ms))
    if key in seen:
        continue
    seen.add(key)
    s = chr(b) + "".join(chr(m) for m in ms)
    # NFC's first character: the base with what composed into it.
    shown = ord(nfc(s)[0])
    ms2 = ms + [0] * (2 - len(ms))
    lines.append("{0x%04X, 0x%04X, 0x%04X, 0x%04X}," % (b, ms2[0], ms2[1], shown))
with open(os.path.join(root, "tests", "unit", "compose_cases.inc"), "w") as f:
    f.write("\n".join(lines) + "\n")
print("%d compositions, %d marks, %d test cases" % (len(pairs), len(marks), len(seen)))
