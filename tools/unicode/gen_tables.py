#!/usr/bin/env python3
"""Generates the Unicode property, case-mapping and printability tables of the
library from the Unicode 13.0.0 extracts in tools/data/unicode-13.0.0/.

    python3 tools/unicode/gen_tables.py           rewrite the committed sources
    python3 tools/unicode/gen_tables.py --check   fail if they are out of date

Outputs (C++ sources, committed so a build needs no Python):
    zorv/core/unicode/unicode_data.cpp   skip-search and bitset property tables,
                                         the lower/upper case-mapping tables
    zorv/core/unicode/printable.cpp      the printability tables

Standard library only.

Table layouts (the search code lives in zorv/core/unicode/search.hpp):

Skip search. The code-point space is cut into runs alternating "outside" and
"inside" the property, starting outside at U+0000; OFFSETS holds each run's length
as one byte. A run longer than 255 cannot be stored, so it closes a segment: its
length is implied by the next segment's start. Each segment has a 32-bit header in
SHORT_OFFSET_RUNS: the low 21 bits are the code point where the segment ends (the
start of the run after it), the high 11 bits the index in OFFSETS of its first run.
The last segment ends at 0x110000, past every scalar value.

Bitset search. The space is cut into 64-bit words (bit k of word w is code point
64 * w + k) and the words into chunks of 16. BITSET_CHUNKS_MAP gives, for each chunk
up to the last one holding a set bit, a row of BITSET_INDEX_CHUNKS: sixteen word
indices. An index below len(BITSET_CANONICAL) names a stored word; a larger one an
entry (canonical index, mapping byte) of BITSET_MAPPING, which derives the word
from a canonical one: bit 6 of the byte inverts it, then bit 7 shifts it right, else
it is rotated left, by the low 6 bits.

Printability. Per plane (0 and 1, by the low 16 bits): non-printable code points
standing alone are singletons, listed by high byte (pairs of high byte and count)
and low byte; everything else is a list of run lengths alternating printable / not
printable, starting printable, one byte each or two bytes (top bit set, 15 bits)
for lengths above 127. Above plane 1 the few non-printable ranges are emitted as
comparisons.
"""

import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(ROOT, "tools", "data", "unicode-13.0.0")
OUT_DATA = os.path.join(ROOT, "zorv", "core", "unicode", "unicode_data.cpp")
OUT_PRINTABLE = os.path.join(ROOT, "zorv", "core", "unicode", "printable.cpp")

MAX_CP = 0x110000
UNICODE_VERSION = (13, 0, 0)

SKIP_SEARCH = [
    ("alphabetic", "properties/Alphabetic.txt"),
    ("case_ignorable", "properties/Case_Ignorable.txt"),
    ("cased", "properties/Cased.txt"),
    ("grapheme_extend", "properties/Grapheme_Extend.txt"),
    ("n", ["general_category/Nd.txt", "general_category/Nl.txt", "general_category/No.txt"]),
    ("white_space", "properties/White_Space.txt"),
]
BITSET = [
    ("lowercase", "properties/Lowercase.txt"),
    ("uppercase", "properties/Uppercase.txt"),
]
NOT_PRINTABLE_CATEGORIES = ["Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs"]


# ---- reading the data ---------------------------------------------------------

def data_lines(rel):
    with open(os.path.join(DATA, rel), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield line


def read_ranges(rels):
    """The code points listed in one or more range files, as merged [start, end)."""
    if isinstance(rels, str):
        rels = [rels]
    ranges = []
    for rel in rels:
        for line in data_lines(rel):
            if ".." in line:
                a, b = line.split("..")
                ranges.append((int(a, 16), int(b, 16) + 1))
            else:
                v = int(line, 16)
                ranges.append((v, v + 1))
    return merge(ranges)


def merge(ranges):
    out = []
    for a, b in sorted(ranges):
        if out and a <= out[-1][1]:
            out[-1] = (out[-1][0], max(out[-1][1], b))
        else:
            out.append((a, b))
    return out


def read_case(rel):
    table = []
    for line in data_lines(rel):
        key, mapped = line.split(";")
        values = [int(v, 16) for v in mapped.split()]
        assert 1 <= len(values) <= 3 and 0 not in values, line
        table.append((int(key, 16), values))
    table.sort()
    keys = [k for k, _ in table]
    assert len(set(keys)) == len(keys), rel
    return table


def contains(ranges, cp):
    lo, hi = 0, len(ranges)
    while lo < hi:
        mid = (lo + hi) // 2
        if ranges[mid][1] <= cp:
            lo = mid + 1
        else:
            hi = mid
    return lo < len(ranges) and ranges[lo][0] <= cp


# ---- skip search ----------------------------------------------------------------

def skip_search_tables(ranges):
    bounds = []
    for a, b in ranges:
        bounds += [a, b]
    if not bounds or bounds[-1] != MAX_CP:
        bounds.append(MAX_CP)
    runs, prev = [], 0
    for b in bounds:
        runs.append(b - prev)
        prev = b
    headers, offsets, pos, seg_start = [], [], 0, 0
    for i, run in enumerate(runs):
        pos += run
        offsets.append(run if run <= 255 else 0)
        if run > 255 or i == len(runs) - 1:
            headers.append((seg_start, pos))
            seg_start = len(offsets)
    assert len(offsets) < (1 << 11), "OFFSETS outgrew the 11-bit header index"
    assert headers[-1][1] == MAX_CP
    return [(start << 21) | end for start, end in headers], offsets


def skip_search(headers, offsets, n):
    """The lookup exactly as the C++ code does it, for self-checking."""
    key = n << 11
    lo, hi = 0, len(headers)
    while lo < hi:
        mid = (lo + hi) // 2
        h = (headers[mid] << 11) & 0xFFFFFFFF
        if h < key:
            lo = mid + 1
        elif h > key:
            hi = mid
        else:
            lo = mid + 1
            break
    i = lo
    offset_idx = headers[i] >> 21
    end = headers[i + 1] >> 21 if i + 1 < len(headers) else len(offsets)
    prev = headers[i - 1] & 0x1FFFFF if i > 0 else 0
    total = n - prev
    prefix_sum = 0
    for _ in range(end - offset_idx - 1):
        prefix_sum += offsets[offset_idx]
        if prefix_sum > total:
            break
        offset_idx += 1
    return offset_idx % 2 == 1


# ---- bitset search --------------------------------------------------------------

MASK64 = (1 << 64) - 1


def derive(word, mapping):
    amount = mapping & 0x3F
    if mapping & 0x40:
        word = ~word & MASK64
    if mapping & 0x80:
        return word >> amount
    return ((word << amount) | (word >> ((64 - amount) % 64))) & MASK64


def bitset_tables(ranges):
    last = ranges[-1][1] - 1
    nwords = (last // 64 // 16 + 1) * 16
    words = [0] * nwords
    for a, b in ranges:
        for cp in range(a, b):
            words[cp // 64] |= 1 << (cp % 64)
    unique = sorted(set(words))

    # Every word each candidate can stand for, with the mapping byte that derives it.
    transforms = [inv | kind | amount for inv in (0, 0x40) for kind in (0, 0x80) for amount in range(64)]
    derivable = {}
    unique_set = set(unique)
    for c in unique:
        reach = {}
        for m in transforms:
            d = derive(c, m)
            if d in unique_set and d != c and d not in reach:
                reach[d] = m
        derivable[c] = reach

    # The fewest stored words from which every other word derives: a minimum
    # dominating set of the "derives" graph, found by branch and bound (the graphs
    # are small), each uncovered word being covered by itself or a word deriving it.
    derived_by = {d: {c for c in unique if d in derivable[c]} for d in unique}
    order = sorted(unique, key=lambda d: (len(derived_by[d]), d))
    best = [None]

    def solve(chosen, covered, idx):
        if best[0] is not None and len(chosen) >= len(best[0]):
            return
        while idx < len(order) and order[idx] in covered:
            idx += 1
        if idx == len(order):
            best[0] = list(chosen)
            return
        d = order[idx]
        for c in sorted({d} | derived_by[d], key=lambda c: (-len((set(derivable[c]) | {c}) - covered), c)):
            solve(chosen + [c], covered | set(derivable[c]) | {c}, idx + 1)

    solve([], set(), 0)
    canonical, covered = best[0], {}
    for d in unique:
        if d not in canonical:
            c = min(c for c in canonical if d in derivable[c])
            covered[d] = (c, derivable[c][d])
    canonical.sort()
    canon_index = {w: i for i, w in enumerate(canonical)}
    mapping = sorted((canon_index[c], m, d) for d, (c, m) in covered.items())
    index_of = dict(canon_index)
    for j, (_, _, d) in enumerate(mapping):
        index_of[d] = len(canonical) + j
    assert len(index_of) <= 256, "word indices outgrew a byte"

    rows, row_index, chunk_map = [], {}, []
    for c in range(nwords // 16):
        row = tuple(index_of[w] for w in words[c * 16:(c + 1) * 16])
        if row not in row_index:
            row_index[row] = len(rows)
            rows.append(row)
        chunk_map.append(row_index[row])
    assert len(rows) <= 256
    return chunk_map, rows, canonical, [(ci, m) for ci, m, _ in mapping]


def bitset_search(chunk_map, rows, canonical, mapping, n):
    bucket = n // 64
    if bucket // 16 >= len(chunk_map):
        return False
    idx = rows[chunk_map[bucket // 16]][bucket % 16]
    if idx < len(canonical):
        word = canonical[idx]
    else:
        real, m = mapping[idx - len(canonical)]
        word = derive(canonical[real], m)
    return (word >> (n % 64)) & 1 == 1


# ---- printability ---------------------------------------------------------------

def printable_plane(not_printable, plane):
    """Singleton pairs, singleton low bytes and encoded runs for one plane."""
    base = plane << 16
    local = []
    for a, b in not_printable:
        a, b = max(a, base), min(b, base + 0x10000)
        if a < b:
            local.append((a - base, b - base))
    singles = [a for a, b in local if b - a == 1]
    spans = [(a, b) for a, b in local if b - a > 1]

    uppers, lowers = [], []
    for s in singles:
        hi, lo = s >> 8, s & 0xFF
        if uppers and uppers[-1][0] == hi and uppers[-1][1] < 255:
            uppers[-1][1] += 1
        else:
            uppers.append([hi, 1])
        lowers.append(lo)

    runs, prev = [], 0
    for a, b in spans:
        runs += [a - prev, b - a]
        prev = b
    # The run after the last span needs no entry: the state after all runs holds.
    normal = []
    for r in runs:
        while r > 0x7FFF:
            normal += [0xFF, 0xFF, 0]  # 0x7FFF, then an empty run of the other kind
            r -= 0x7FFF
        if r > 0x7F:
            normal += [0x80 | (r >> 8), r & 0xFF]
        else:
            normal.append(r)
    return [tuple(u) for u in uppers], lowers, normal


def printable_check(x, uppers, lowers, normal):
    xupper, lowerstart = x >> 8, 0
    for upper, count in uppers:
        lowerend = lowerstart + count
        if xupper == upper:
            if (x & 0xFF) in lowers[lowerstart:lowerend]:
                return False
        elif xupper < upper:
            break
        lowerstart = lowerend
    current, i = True, 0
    while i < len(normal):
        v = normal[i]
        i += 1
        if v & 0x80:
            v = ((v & 0x7F) << 8) | normal[i]
            i += 1
        x -= v
        if x < 0:
            break
        current = not current
    return current


# ---- emitting C++ ---------------------------------------------------------------

HEADER = """\
// Generated by tools/unicode/gen_tables.py from the Unicode {v} data in
// tools/data/unicode-{v}/. Do not edit: change the generator and run it again.
"""


def array(ctype, name, values, fmt, per_line):
    items = [fmt(v) for v in values]
    lines = []
    for i in range(0, len(items), per_line):
        lines.append("    " + ", ".join(items[i:i + per_line]) + ",")
    body = "\n".join(lines)
    return f"constexpr {ctype} {name}[{len(values)}] = {{\n{body}\n}};\n"


def hex_fmt(width):
    return lambda v: f"0x{v:0{width}x}"


def gen_unicode_data():
    v = ".".join(map(str, UNICODE_VERSION))
    out = [HEADER.format(v=v)]
    out.append('#include "zorv/core/unicode/unicode_data.hpp"\n')
    out.append('#include "zorv/core/unicode/search.hpp"\n\n')
    out.append("namespace zorv::unicode::unicode_data {\n\n")
    sizes = []

    for name, rels in SKIP_SEARCH:
        ranges = read_ranges(rels)
        headers, offsets = skip_search_tables(ranges)
        for cp in range(MAX_CP):
            assert skip_search(headers, offsets, cp) == contains(ranges, cp), (name, hex(cp))
        sizes.append(f"{name}: {len(headers)} headers, {len(offsets)} offsets")
        out.append(f"namespace {name} {{\nnamespace {{\n")
        out.append(array("u32", "SHORT_OFFSET_RUNS", headers, hex_fmt(8), 6))
        out.append(array("u8", "OFFSETS", offsets, str, 16))
        out.append("}  // namespace\n\n")
        out.append("bool lookup(char32_t c) {\n"
                   "  return internal::skip_search(u32(c), SHORT_OFFSET_RUNS, OFFSETS);\n}\n")
        out.append(f"}}  // namespace {name}\n\n")

    for name, rel in BITSET:
        ranges = read_ranges(rel)
        chunk_map, rows, canonical, mapping = bitset_tables(ranges)
        for cp in range(MAX_CP):
            assert bitset_search(chunk_map, rows, canonical, mapping, cp) == contains(ranges, cp), (name, hex(cp))
        sizes.append(f"{name}: chunk map {len(chunk_map)}, {len(rows)} rows, "
                     f"{len(canonical)} canonical words, {len(mapping)} mappings")
        out.append(f"namespace {name} {{\nnamespace {{\n")
        out.append(array("u8", "BITSET_CHUNKS_MAP", chunk_map, str, 16))
        row_lines = "\n".join("    {" + ", ".join(str(x) for x in r) + "}," for r in rows)
        out.append(f"constexpr u8 BITSET_INDEX_CHUNKS[{len(rows)}][16] = {{\n{row_lines}\n}};\n")
        out.append(array("u64", "BITSET_CANONICAL", canonical, hex_fmt(16), 3))
        map_lines = "\n".join(f"    {{{c}, {m}}}," for c, m in mapping)
        out.append(f"constexpr u8 BITSET_MAPPING[{len(mapping)}][2] = {{\n{map_lines}\n}};\n")
        out.append("}  // namespace\n\n")
        out.append("bool lookup(char32_t c) {\n"
                   "  return internal::bitset_search(u32(c), BITSET_CHUNKS_MAP, BITSET_INDEX_CHUNKS,\n"
                   "                                 BITSET_CANONICAL, BITSET_MAPPING);\n}\n")
        out.append(f"}}  // namespace {name}\n\n")

    out.append("namespace conversions {\nnamespace {\n")
    for table_name, rel in (("TO_LOWER_MAP", "case/lowercase.txt"), ("TO_UPPER_MAP", "case/uppercase.txt")):
        table = read_case(rel)
        sizes.append(f"{table_name}: {len(table)} entries")
        lines = []
        for key, values in table:
            vals = values + [0] * (3 - len(values))
            lines.append(f"    {{0x{key:04x}, {{0x{vals[0]:04x}, 0x{vals[1]:04x}, 0x{vals[2]:04x}}}}},")
        body = "\n".join(lines)
        out.append(f"constexpr internal::CaseEntry {table_name}[{len(table)}] = {{\n{body}\n}};\n")
    out.append("}  // namespace\n\n")
    out.append("Mapping to_lower(char32_t c) { return internal::case_lookup(c, TO_LOWER_MAP); }\n")
    out.append("Mapping to_upper(char32_t c) { return internal::case_lookup(c, TO_UPPER_MAP); }\n")
    out.append("}  // namespace conversions\n\n")
    out.append("}  // namespace zorv::unicode::unicode_data\n")
    return "".join(out), sizes


def gen_printable():
    v = ".".join(map(str, UNICODE_VERSION))
    not_printable = merge([r for cat in NOT_PRINTABLE_CATEGORIES for r in read_ranges(f"general_category/{cat}.txt")])
    # The space is the one separator that prints.
    not_printable = [p for a, b in not_printable for p in ((a, min(b, 0x20)), (max(a, 0x21), b)) if p[0] < p[1]]

    out = [HEADER.format(v=v)]
    out.append('#include "zorv/core/unicode/printable.hpp"\n\n')
    out.append("namespace zorv::unicode::printable {\n\nnamespace {\n\n")
    sizes = []
    for plane in (0, 1):
        uppers, lowers, normal = printable_plane(not_printable, plane)
        for x in range(0x10000):
            want = not contains(not_printable, (plane << 16) | x)
            assert printable_check(x, uppers, lowers, normal) == want, hex((plane << 16) | x)
        p = f"PLANE{plane}"
        sizes.append(f"{p}: {len(uppers)} singleton pairs, {len(lowers)} singleton lows, {len(normal)} run bytes")
        pair_lines = []
        for i in range(0, len(uppers), 8):
            pair_lines.append("    " + ", ".join(f"{{0x{h:02x}, {c}}}" for h, c in uppers[i:i + 8]) + ",")
        out.append(f"constexpr u8 {p}_SINGLETON_HIGH[{len(uppers)}][2] = {{\n" + "\n".join(pair_lines) + "\n};\n")
        out.append(array("u8", f"{p}_SINGLETON_LOW", lowers, hex_fmt(2), 12))
        out.append(array("u8", f"{p}_RUNS", normal, hex_fmt(2), 12))
        out.append("\n")

    # Above plane 1 the non-printable code points form a handful of long ranges.
    upper = [(max(a, 0x20000), b) for a, b in not_printable if b > 0x20000]
    out.append("}  // namespace\n\n")
    out.append("bool is_printable(char32_t c) {\n  u32 x = c;\n")
    out.append("  if (x < 0x7F) return x >= 0x20;\n")
    out.append("  if (x < 0x10000)\n"
               "    return internal::check(u16(x), PLANE0_SINGLETON_HIGH, PLANE0_SINGLETON_LOW, PLANE0_RUNS);\n")
    out.append("  if (x < 0x20000)\n"
               "    return internal::check(u16(x), PLANE1_SINGLETON_HIGH, PLANE1_SINGLETON_LOW, PLANE1_RUNS);\n")
    for a, b in upper:
        if b == MAX_CP:  # also rejects values that are not scalar values at all
            out.append(f"  if (x >= 0x{a:x}) return false;\n")
        else:
            out.append(f"  if (0x{a:x} <= x && x < 0x{b:x}) return false;\n")
    out.append("  return true;\n}\n\n")
    out.append("}  // namespace zorv::unicode::printable\n")
    sizes.append("above plane 1: " + ", ".join(f"[0x{a:X}, 0x{b:X})" for a, b in upper))
    return "".join(out), sizes


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--check", action="store_true", help="fail if the committed sources differ")
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args()
    stale = []
    for path, (text, sizes) in ((OUT_DATA, gen_unicode_data()), (OUT_PRINTABLE, gen_printable())):
        if not args.quiet:
            for s in sizes:
                print(f"{os.path.relpath(path, ROOT)}: {s}")
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old == text:
            continue
        if args.check:
            stale.append(os.path.relpath(path, ROOT))
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    if stale:
        print("out of date: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
