#!/usr/bin/env python3
"""Writes rcsc/protocol/powers_of_five.h: 5^q for q from -342 to 308 as 128-bit numbers with
their top bit set (the table of Eisel and Lemire's conversion of decimals, which the reader
uses for exponents that no double power of ten holds exactly).

For q >= 0, 5^q shifted until its top bit is bit 127, truncated below. For q < 0, 2^b / 5^-q
plus one, for a b that puts its top bit at bit 127 (truncated once more below where it is
longer). The conversion's proof of correctness is for exactly these numbers.

Usage: tools/make_powers_of_five.py > rcsc/protocol/powers_of_five.h
"""

SMALLEST = -342
LARGEST = 308


def entry(q):
    if q >= 0:
        p = 5**q
        while p < (1 << 127):
            p *= 2
        while p >= (1 << 128):
            p //= 2
        return p
    power5 = 5**-q
    z = 0
    while (1 << z) < power5:
        z += 1
    if q >= -27:
        return 2 ** (z + 127) // power5 + 1
    c = 2 ** (2 * z + 2 * 64) // power5 + 1
    while c >= (1 << 128):
        c //= 2
    return c


def main():
    print("// Written by tools/make_powers_of_five.py: do not edit.")
    print("#ifndef RCSC_PROTOCOL_POWERS_OF_FIVE_H")
    print("#define RCSC_PROTOCOL_POWERS_OF_FIVE_H")
    print()
    print("#include <cstdint>")
    print()
    print("namespace rcsc::sexp_detail {")
    print()
    print(f"constexpr int kSmallestPowerOfFive = {SMALLEST};")
    print(f"constexpr int kLargestPowerOfFive = {LARGEST};")
    print()
    print("// 5^q for q from kSmallestPowerOfFive, its high 64 bits first.")
    print(f"inline constexpr std::uint64_t kPowersOfFive[{LARGEST - SMALLEST + 1}][2] = {{")
    for q in range(SMALLEST, LARGEST + 1):
        c = entry(q)
        assert (1 << 127) <= c < (1 << 128)
        print(f"    {{0x{c >> 64:016x}, 0x{c & ((1 << 64) - 1):016x}}},  // {q}")
    print("};")
    print()
    print("}  // namespace rcsc::sexp_detail")
    print()
    print("#endif")


if __name__ == "__main__":
    main()
