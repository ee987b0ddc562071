#!/usr/bin/env python3
"""Writes mrg32k3a_reference.csv: combined MRG32k3a outputs z (1 <= z <= m1)
computed with Python's exact integers, independently of the C++ code.

Sequence position p is the output of step p + 1 from the seed state; word 0
of a state is the oldest value. Far positions come from matrix powers.
"""
import csv
import sys

M1 = 2**32 - 209
M2 = 2**32 - 22853
A1 = [[0, 1, 0], [0, 0, 1], [-810728, 1403580, 0]]
A2 = [[0, 1, 0], [0, 0, 1], [-1370589, 0, 527612]]

SEEDS = {
    "reference": ([12345] * 3, [12345] * 3),
    "mixed": ([1, 2, 3], [4294944442, 17, 987654321]),
}
STEPPED = 256
FAR = [1000, 65535, 1 << 20, 10**9, 2**40 + 7, 2**62 + 12345]


def mat_mul(a, b, m):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) % m for j in range(3)] for i in range(3)]


def mat_pow(a, e, m):
    result = [[int(i == j) for j in range(3)] for i in range(3)]
    base = [[x % m for x in row] for row in a]
    while e:
        if e & 1:
            result = mat_mul(result, base, m)
        base = mat_mul(base, base, m)
        e >>= 1
    return result


def apply(a, v, m):
    return [sum(a[i][k] * v[k] for k in range(3)) % m for i in range(3)]


def combined(v1, v2):
    p1, p2 = v1[2], v2[2]
    return p1 - p2 if p1 > p2 else p1 - p2 + M1


def main(out):
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(["seed", "seed1", "seed2", "position", "z"])
    for name, (s1, s2) in SEEDS.items():
        label = [name, " ".join(map(str, s1)), " ".join(map(str, s2))]
        v1, v2 = list(s1), list(s2)
        for p in range(STEPPED):
            v1, v2 = apply(A1, v1, M1), apply(A2, v2, M2)
            writer.writerow(label + [p, combined(v1, v2)])
        for p in FAR:
            w1 = apply(mat_pow(A1, p + 1, M1), s1, M1)
            w2 = apply(mat_pow(A2, p + 1, M2), s2, M2)
            writer.writerow(label + [p, combined(w1, w2)])


if __name__ == "__main__":
    main(sys.stdout)
