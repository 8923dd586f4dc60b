"""Pieces shared by the power-of-ten table generators (gen_cached_pow10.py and
gen_power_of_ten.py): exact scaled powers of ten and the command line that writes
or checks a committed table."""

import os
import sys


def floor_log2_pow10(q):
    """floor(log2(10^q)), exactly."""
    if q >= 0:
        return (10 ** q).bit_length() - 1
    # 2^-b < 10^q < 2^-(b-1) where b is the bit length of 10^-q (never a power of two).
    return -((10 ** -q).bit_length())


def scaled(q, bits):
    """(numerator, denominator, shift): 10^q * 2^-shift = numerator / denominator lies
    in [2^(bits-1), 2^bits)."""
    shift = floor_log2_pow10(q) - (bits - 1)
    if q >= 0:
        num, den = 10 ** q, 1
    else:
        num, den = 1, 10 ** -q
    if shift >= 0:
        den <<= shift
    else:
        num <<= -shift
    return num, den, shift


def nearest64(e):
    """(f, x) with 2^63 <= f < 2^64 and f * 2^x the nearest to 10^e (no power of ten
    in the ranges the tables use is a tie)."""
    num, den, x = scaled(e, 64)
    f, rem = divmod(num, den)
    if 2 * rem > den or (2 * rem == den and f & 1):
        f += 1
    assert 2 * rem != den, "a tie would need a rounding rule"
    if f == 1 << 64:
        f, x = 1 << 63, x + 1
    assert 1 << 63 <= f < 1 << 64
    return f, x


def run(argv, output, text, script):
    """Writes `text` to `output` (a path below the repository root); with --check
    fails when the file differs instead, with --stdout prints it."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.join(root, output)
    if "--stdout" in argv:
        sys.stdout.write(text)
    elif "--check" in argv:
        with open(path) as fh:
            if fh.read() != text:
                sys.exit("%s is out of date; run tools/%s" % (output, script))
    else:
        with open(path, "w") as fh:
            fh.write(text)
    return 0
