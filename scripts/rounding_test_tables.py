#!/usr/bin/env python3
"""Derives the tables and polynomials of the CPU lane kernels' cheap float
logarithm, sine and cosine (lib/kiv_lanes_math-inl.h, cheap_float_log and
cheap_float_sincos), their error bounds and the rounding test's margin, and
prints them as C++.

The cheap functions return doubles whose float rounding the kernels keep
only where no float rounding boundary lies within the margin of them; the
exact functions (vector_log, vector_sincos) take every other vector. The
bounds below are of the approximations (Remez levels, 60 digits) plus an
allowance of rounding errors; each margin is its bound times 4, in doubles
(steps of the bits as an integer, the unit of the test). The
sweep (tests/lanes_rounding_test.cpp) proves the outcome over every
argument the kernels pass: rerun it, on every target, whenever anything
printed here changes.

  log:  x = 2^k m, m in [o, 2 o), o = 49/64; 16 intervals of m, the top 4
        bits of m's place above o: 8 of width 1/32 below 1, 8 of 1/16 above,
        interval 7 holding 1. r = m inv_j - 1 (exact: m has float's 24 bits,
        inv_j 21), log x = k ln 2 - log inv_j + r - r^2/2 + r^3 Q(r).
  sin, cos: j = theta 8/pi to nearest, r = theta - j pi/8 (two parts),
        z = r^2 <= (pi/16)^2; sin r = r + r z S(z), cos r - 1 = z C(z);
        sin theta = s_j + s_j (cos r - 1) + c_j sin r, cos theta = c_j +
        c_j (cos r - 1) - s_j sin r, s_j and c_j of j pi/8 (0 and 1 exact).
Run: python3 scripts/rounding_test_tables.py
"""
import os
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from minimax_coefficients import remez, sine_part  # noqa: E402

mp.mp.dps = 60
# A relative error e is at most e 2^53 doubles (steps of the bits) apart:
# doubles of [1, 2) lie 2^-52 apart, and near 2 a relative 2^-53.
ulp = mp.mpf(2) ** -53


def hexes(values):
    return ", ".join(float(v).hex() for v in values)


def log_tables():
    o = mp.mpf(49) / 64
    edges = [o + mp.mpf(j) / 32 for j in range(8)]  # below 1 ...
    edges += [1 + mp.mpf(2 * j - 15) / 32 for j in range(8, 16)]  # ... and above
    edges.append(2 * o)
    inv = []
    r_lo, r_hi = mp.mpf(0), mp.mpf(0)
    for j in range(16):
        lo, hi = edges[j], edges[j + 1]
        c = 1 if lo <= 1 < hi else mp.nint(2 ** 20 * 2 / (lo + hi)) / 2 ** 20
        inv.append(mp.mpf(c))
        r_lo = min(r_lo, lo * c - 1)
        r_hi = max(r_hi, hi * c - 1)
    minus_log_inv = [-mp.log(c) for c in inv]

    def q(r):
        return (mp.log1p(r) - r + r * r / 2) / r ** 3

    coefficients, level = remez(q, lambda r: r ** 3 / mp.log1p(r), r_lo, r_hi, 4)
    return inv, minus_log_inv, (r_lo, r_hi), coefficients, level


def sincos_tables():
    r_max = mp.pi / 16 * (1 + mp.mpf("1e-9"))

    def cosine_part(z):
        r = mp.sqrt(z)
        return (mp.cos(r) - 1) / z

    S, sine_level = remez(sine_part, lambda z: z, mp.mpf(0), r_max ** 2, 2)
    C, cosine_level = remez(cosine_part, lambda z: z, mp.mpf(0), r_max ** 2, 3)
    s = [mp.sin(j * mp.pi / 8) for j in range(16)]
    c = [mp.cos(j * mp.pi / 8) for j in range(16)]
    for j in range(16):  # the exact zeros and ones
        for t in (s, c):
            if abs(t[j]) < mp.mpf(10) ** -40:
                t[j] = mp.mpf(0)
            if abs(abs(t[j]) - 1) < mp.mpf(10) ** -40:
                t[j] = mp.sign(t[j])
    return S, sine_level, C, cosine_level, s, c


def main():
    inv, minus_log_inv, (r_lo, r_hi), Q, log_level = log_tables()
    # Rounding: the table's and k ln 2's (each 1/2 ulp of a term at most
    # 1/0.015 times the result), the polynomial's few operations.
    log_bound = mp.ceil(log_level / ulp + 64)
    print(f"// log: r in [{mp.nstr(r_lo, 6)}, {mp.nstr(r_hi, 6)}], Q of degree 4: "
          f"relative error {mp.nstr(log_level, 4)} (2^{mp.nstr(mp.log(log_level, 2), 4)}), "
          f"{mp.nstr(log_level / ulp, 4)} doubles; bound with rounding {int(log_bound)} doubles")
    print(f"static constexpr double log_inv[16] = {{{hexes(inv)}}};")
    print(f"static constexpr double log_minus_log_inv[16] = {{{hexes(minus_log_inv)}}};")
    print(f"static constexpr double log_q[5] = {{{hexes(Q)}}};")
    S, sine_level, C, cosine_level, s, c = sincos_tables()
    # sin theta and cos theta are at least sin(pi/16) = 0.195 wherever s_j
    # and c_j are both nonzero: the errors of sin r (relative) and cos r - 1
    # (absolute) at most 1/0.195 of the result's, and a few roundings.
    trig_level = (sine_level + cosine_level) / mp.sin(mp.pi / 16)
    trig_bound = mp.ceil(trig_level / ulp + 64)
    print(f"// sin r: relative error {mp.nstr(sine_level, 4)}; cos r - 1: absolute {mp.nstr(cosine_level, 4)}; "
          f"sin and cos theta {mp.nstr(trig_level / ulp, 4)} doubles; bound with rounding {int(trig_bound)} doubles")
    print(f"static constexpr double sincos_s[3] = {{{hexes(S)}}};")
    print(f"static constexpr double sincos_c[4] = {{{hexes(C)}}};")
    print(f"static constexpr double sector_sine[16] = {{{hexes(s)}}};")
    print(f"static constexpr double sector_cosine[16] = {{{hexes(c)}}};")
    pi8 = mp.pi / 8
    p1 = mp.mpf(float(mp.floor(pi8 * 2 ** 30) / 2 ** 30))
    p2 = mp.mpf(float(pi8 - p1))
    print(f"// pi/8 = {float(p1).hex()} (30 bits) + {float(p2).hex()}")
    print(f"// margins: log {int(4 * log_bound)}, sine and cosine {int(4 * trig_bound)} doubles (4 times the bounds)")


if __name__ == "__main__":
    main()
