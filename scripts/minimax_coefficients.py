#!/usr/bin/env python3
"""Derives the polynomial coefficients of the CPU lane kernels' logarithm,
sine and cosine (lib/kiv_gpu_rng_lanes.cpp) by the Remez exchange algorithm,
in 60-digit arithmetic (mpmath), and prints them as C++ hexadecimal doubles.

Each polynomial p of degree n in z minimises the largest weighted error
w(z) |f(z) - p(z)| over its interval, where the weight makes the error that
of the function the kernel returns:
  log:    log(1 + f) = f - (f^2/2 - s (f^2/2 + z P(z))), s = f / (2 + f),
          z = s^2 <= ((sqrt 2 - 1) / (sqrt 2 + 1))^2; P(z) = (2 atanh(s)/s - 2) / z,
          weight z / 2 (the error of z P relative to log(1 + f), about 2 s).
  sine:   sin r = r + r z S(z), z = r^2 <= (pi/4)^2; S(z) = (sin r / r - 1) / z,
          weight z (relative to sin r, about r).
  cosine: cos r = 1 - z/2 + z^2 C(z); C(z) = (cos r - 1 + z/2) / z^2,
          weight z^2 (cos r >= 1/sqrt 2).
Run: python3 scripts/minimax_coefficients.py
"""
import mpmath as mp

mp.mp.dps = 60


def remez(f, weight, a, b, degree, grid_points=4000, rounds=40):
    n = degree + 1
    if a == 0:
        a = b * mp.mpf(10) ** -20  # the functions' limits at 0, where the weight vanishes
    # Chebyshev points as the first reference.
    ref = [a + (b - a) * (1 - mp.cos(mp.pi * i / (n))) / 2 for i in range(n + 1)]
    grid = [a + (b - a) * (1 - mp.cos(mp.pi * i / (grid_points - 1))) / 2 for i in range(grid_points)]
    fvals = [f(x) for x in grid]
    wvals = [weight(x) for x in grid]
    coefficients = None
    for _ in range(rounds):
        # p(x_i) + (-1)^i E / w(x_i) = f(x_i)
        A = mp.matrix(n + 1, n + 1)
        rhs = mp.matrix(n + 1, 1)
        for i, x in enumerate(ref):
            for j in range(n):
                A[i, j] = x ** j
            A[i, n] = (-1) ** i / weight(x)
            rhs[i] = f(x)
        solution = mp.lu_solve(A, rhs)
        coefficients = [solution[j] for j in range(n)]
        level = abs(solution[n])
        errors = [wvals[k] * (fvals[k] - mp.polyval(coefficients[::-1], grid[k])) for k in range(grid_points)]
        # Local extrema of the weighted error, then an alternating run of n + 1 of them.
        extrema = [0]
        for k in range(1, grid_points - 1):
            if (errors[k] - errors[k - 1]) * (errors[k + 1] - errors[k]) <= 0:
                extrema.append(k)
        extrema.append(grid_points - 1)
        alternating = []
        for k in extrema:
            if alternating and mp.sign(errors[k]) == mp.sign(errors[alternating[-1]]):
                if abs(errors[k]) > abs(errors[alternating[-1]]):
                    alternating[-1] = k
            else:
                alternating.append(k)
        while len(alternating) > n + 1:  # drop the smaller end
            if abs(errors[alternating[0]]) < abs(errors[alternating[-1]]):
                alternating.pop(0)
            else:
                alternating.pop()
        if len(alternating) < n + 1:
            break
        ref = [grid[k] for k in alternating]
        largest = max(abs(e) for e in errors)
        if largest - level < level * mp.mpf("1e-6"):
            break
    return coefficients, max(abs(e) for e in errors)


def sine_part(z):
    """S(z) of sin r = r + r z S(z), z = r^2."""
    r = mp.sqrt(z)
    return (mp.sin(r) / r - 1) / z


def report(name, coefficients, largest):
    print(f"{name}: largest weighted error {mp.nstr(largest, 5)} (2^{mp.nstr(mp.log(largest, 2), 5)})")
    print("  {" + ", ".join(float(c).hex() for c in coefficients) + "}")


def main():
    s_max = (mp.sqrt(2) - 1) / (mp.sqrt(2) + 1)

    def atanh_part(z):
        s = mp.sqrt(z)
        return (2 * mp.atanh(s) / s - 2) / z

    report("log P, 7 terms", *remez(atanh_part, lambda z: z / 2, mp.mpf(0), s_max ** 2 * (1 + mp.mpf("1e-9")), 6))

    r_max = mp.pi / 4 * (1 + mp.mpf("1e-9"))

    def cosine_part(z):
        r = mp.sqrt(z)
        return (mp.cos(r) - 1 + z / 2) / z ** 2

    report("sine S, 6 terms", *remez(sine_part, lambda z: z, mp.mpf(0), r_max ** 2, 5))
    report("cosine C, 6 terms", *remez(cosine_part, lambda z: z ** 2, mp.mpf(0), r_max ** 2, 5))


if __name__ == "__main__":
    main()
