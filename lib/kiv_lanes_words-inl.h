// The lane word types of the CPU build's lane kernels: the state words of
// several threads side by side, one per 64-bit lane, as integers with the
// generator's fold arithmetic (for the jumps) or as doubles with exact
// arithmetic of their own (the steps), and the lane groups that the kernels
// step.
//
// Per-target code: kiv_gpu_rng_lanes.cpp includes it once for each
// instruction set that Highway compiles, inside that set's namespace.

// Per-target include guard.
#if defined(KIV_LANES_WORDS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KIV_LANES_WORDS_INL_H_
#undef KIV_LANES_WORDS_INL_H_
#else
#define KIV_LANES_WORDS_INL_H_
#endif

#include <cstdint>
#include <type_traits>

#include <hwy/highway.h>

#include "kiv_lanes_launch.h"
#include "kiv_lanes_math-inl.h"
#include "kiv_lanes_neighbour_jumps.h"
#include "kiv_mrg32k3a.h"

HWY_BEFORE_NAMESPACE();
namespace kiv_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#include "kiv_mrg32k3a_generator.h"  // this instruction set's copy of the arithmetic

using lane_tag = hn::ScalableTag<std::uint64_t>;
using lane_vector = hn::Vec<lane_tag>;
static_assert(std::is_same<lane_tag, bits_tag>::value, "a lane holds a word or a double");
using float_tag = hn::Rebind<float, double_tag>;  // as many floats as lanes
using float_vector = hn::Vec<float_tag>;

// The reals of the transforms, for the lane word type of the steps below.
struct lane_reals {
  template <typename V, typename T>
  static V times(V x, T c) {
    return hn::Mul(x, hn::Set(hn::DFromV<V>(), c));
  }
  template <typename V>
  static V product(V x, V y) {
    return hn::Mul(x, y);
  }
  template <typename V>
  static V sqrt(V x) {
    return hn::Sqrt(x);
  }
  // Single precision through double precision, rounded once at the end
  // (through the rounding test where the target takes it).
  static double_vector log(double_vector x) { return vector_log(x); }
  static float_vector log(float_vector x) {
    return hn::DemoteTo(float_tag(), float_log(hn::PromoteTo(double_tag(), x)));
  }
  static void sincos(double_vector x, double_vector* s, double_vector* c) { vector_sincos(x, s, c); }
  static void sincos(float_vector x, float_vector* s, float_vector* c) {
    double_vector sd;
    double_vector cd;
    float_sincos(hn::PromoteTo(double_tag(), x), &sd, &cd);
    *s = hn::DemoteTo(float_tag(), sd);
    *c = hn::DemoteTo(float_tag(), cd);
  }
};

// The state words of several threads, one per 64-bit lane, with the
// generator's own fold arithmetic (kiv_mrg32k3a_generator.h), as far as the
// jumps' matrix products take it (mrg32k3a_fold_row). Words and sums stay
// below 2^62, so signed comparisons serve.
struct mrg32k3a_vector {
  using word = lane_vector;
  using wide = lane_vector;
  static word set(std::uint64_t c) { return hn::Set(lane_tag(), c); }
  static auto less(word a, word b) {
    const hn::RebindToSigned<lane_tag> s;
    return hn::RebindMask(lane_tag(), hn::Lt(hn::BitCast(s, a), hn::BitCast(s, b)));
  }
  static wide mul_words(word a, word b) {
#if HWY_TARGET == HWY_SCALAR
    return set(hn::GetLane(a) * hn::GetLane(b));  // one lane, no 32-bit halves to view it as
#else
    const hn::Repartition<std::uint32_t, lane_tag> halves;
    return hn::MulEven(hn::BitCast(halves, a), hn::BitCast(halves, b));
#endif
  }
  static wide mul(unsigned int c, word x) { return mul_words(set(c), x); }
  static wide zero() { return hn::Zero(lane_tag()); }
  // x - M is negative (as a signed word) exactly where x < M: a comparison
  // with zero, which some instruction sets need not make at all.
  template <unsigned int M>
  static word below(wide x) {
    const word reduced = hn::Sub(x, set(M));
    return hn::IfThenElse(less(reduced, zero()), x, reduced);
  }
  static wide add(wide a, wide b) { return hn::Add(a, b); }
  static word high_half(wide V) { return hn::ShiftRight<32>(V); }
  // lo + C hi = V - (2^32 - C) hi: no masking of the low half.
  template <unsigned int C>
  static wide fold_wide(wide V) {
    return hn::Sub(V, mul(static_cast<unsigned int>(0x100000000ull - C), high_half(V)));
  }
};

// The same recurrence in double-precision lanes, whose multiplications and
// fused multiply-adds outrun the integer lanes' 32-bit products: every
// product of a multiplier and a word, and every sum below, is an integer
// below 2^53, so exact. A step's residue is t - k M, for k the integer
// nearest t / M, which lies within M/2 + 3 of zero: such signed residues
// keep the next step's sums below 2^53 without a correction on the chain of
// dependent operations. Only the combined output takes the words' residues
// in [0, M), and it is the integer z the other word types give, as a double.
struct mrg32k3a_real_vector : lane_reals {
  using word = double_vector;
  template <typename T>
  static auto to_real(word z) {
    if constexpr (sizeof(T) == sizeof(double)) {
      return z;
    } else {
      return hn::DemoteTo(float_tag(), z);  // rounded once, as T(z) is
    }
  }
};

// t - k M, k the integer nearest t / M, for |t| < 2^53: k from t / M plus
// 1.5 2^52, whose rounding leaves it whole (with or without a fused
// multiply-add, a nearest integer either way); k M and the difference exact.
template <unsigned int M>
HWY_INLINE double_vector signed_residue(double_vector t) {
  const double_tag d;
  const double_vector whole = hn::Set(d, 0x1.8p52);
  const double_vector k = hn::Sub(hn::MulAdd(t, hn::Set(d, 1.0 / M), whole), whole);
  return hn::NegMulAdd(k, hn::Set(d, static_cast<double>(M)), t);
}

template <unsigned int M>
HWY_INLINE double_vector residue(double_vector s) {
  const double_tag d;
  return hn::IfThenElse(hn::Lt(s, hn::Zero(d)), hn::Add(s, hn::Set(d, static_cast<double>(M))), s);
}

// One step in place, word J the oldest, as mrg32k3a_next_in_place: x[k] =
// a x[k-i] - b x[k-3], the products exact, their difference too.
template <int J>
HWY_INLINE double_vector real_next_in_place(double_vector* v1, double_vector* v2) {
  constexpr int oldest = J % 3;
  constexpr int middle = (J + 1) % 3;
  constexpr int newest = (J + 2) % 3;
  const double_tag d;
  const double_vector s1 = signed_residue<mrg32k3a_m1>(hn::MulSub(
      hn::Set(d, mrg32k3a_a12), v1[middle], hn::Mul(hn::Set(d, mrg32k3a_a13), v1[oldest])));
  v1[oldest] = s1;
  const double_vector s2 = signed_residue<mrg32k3a_m2>(hn::MulSub(
      hn::Set(d, mrg32k3a_a21), v2[newest], hn::Mul(hn::Set(d, mrg32k3a_a23), v2[oldest])));
  v2[oldest] = s2;
  const double_vector p1 = residue<mrg32k3a_m1>(s1);
  const double_vector p2 = residue<mrg32k3a_m2>(s2);
  const double_vector z = hn::Sub(p1, p2);  // in [1, m1] as combine makes it
  return hn::IfThenElse(hn::Le(p1, p2), hn::Add(z, hn::Set(d, static_cast<double>(mrg32k3a_m1))), z);
}

// The word type that steps each target's lanes, and how many vectors of
// them a group keeps in flight: doubles on every target, whose independent
// steps hide component 2's chain (some 14 cycles a step). AVX-512 keeps two
// vectors of 8, 16 threads, as many as the neighbour jumps cover and a part
// of a block holds; elsewhere 4 vectors.
using step_lanes = mrg32k3a_real_vector;
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
constexpr int vectors = 2;
#else
constexpr int vectors = 4;
#endif
using state_vector = step_lanes::word;
// A combined output as it leaves the steps, in memory.
using output_word = double;
using output_tag = hn::ScalableTag<output_word>;

// A thread's state word in the lanes of the steps, and back: exact for words
// in [0, 2^52).
HWY_INLINE state_vector to_state(lane_vector w) { return exact_double(w); }
HWY_INLINE lane_vector state_words(state_vector x) {
  const double_tag d;
  return hn::Xor(hn::BitCast(lane_tag(), hn::Add(x, hn::Set(d, 0x1p52))), hn::Set(lane_tag(), two_to_52_bits));
}

template <int J>
HWY_INLINE state_vector step_in_place(state_vector* v1, state_vector* v2) {
  return real_next_in_place<J>(v1, v2);
}

// One step, after which v[0], v[1], v[2] are x[k-2], x[k-1], x[k] again.
HWY_INLINE state_vector step(state_vector* v1, state_vector* v2) {
  const state_vector z = step_in_place<0>(v1, v2);
  mrg32k3a_rotate(v1, v2);
  return z;
}

// Threads of a lane group: `vectors` vectors side by side, so that their
// independent steps overlap.
struct lane_group {
  // Written out: Highway 1.0.3 compiles NEON code with the crypto extension,
  // and an implicit constructor, compiled without it, cannot inline the
  // vectors' own.
  lane_group() {}
  state_vector v1[vectors][3];
  state_vector v2[vectors][3];
};

// `count` steps of every vector of a group's words, out(k, v, z) taking
// vector v's combined outputs of step k. Three steps at a time keep the words
// in place (mrg32k3a_next_in_place): copied from step to step, they cost a
// store each at every step. The triples' end is counted first: bounded by
// `k + 3 <= count`, GCC 14 loses the bound of a phase's steps and warns of
// stores past the array that receives them.
template <class Out>
HWY_INLINE void steps(state_vector (&v1)[vectors][3], state_vector (&v2)[vectors][3], int count, Out&& out) {
  int k = 0;
  const int triples_end = count - count % 3;
  for (; k < triples_end; k += 3) {
    for (int v = 0; v < vectors; ++v) out(k, v, step_in_place<0>(v1[v], v2[v]));
    for (int v = 0; v < vectors; ++v) out(k + 1, v, step_in_place<1>(v1[v], v2[v]));
    for (int v = 0; v < vectors; ++v) out(k + 2, v, step_in_place<2>(v1[v], v2[v]));
  }
  for (; k < count; ++k) {
    for (int v = 0; v < vectors; ++v) out(k, v, step(v1[v], v2[v]));
  }
}

// Compile-time constants, since every target left enabled (above) has
// vectors of a fixed length, their upper bound. Lambdas then read them
// without capturing them: GCC reloads a local captured by reference after
// every call that the lambda escapes to.
constexpr int lanes_per_vector() { return static_cast<int>(hn::MaxLanes(lane_tag())); }
constexpr int threads_per_group() { return lanes_per_vector() * vectors; }

// The threads of a block from t0 that a group takes.
int threads_from(unsigned int B, unsigned int t0) {
  return static_cast<int>(std::min<unsigned int>(B - t0, threads_per_group()));
}

template <typename T>
using float_or_double_tag = std::conditional_t<sizeof(T) == sizeof(double), double_tag, float_tag>;

constexpr int max_group_threads = HWY_MAX_BYTES / sizeof(std::uint64_t) * vectors;
static_assert(max_group_threads <= mrg32k3a_max_group_threads && max_group_threads <= 1 << mrg32k3a_run_group_sizes,
              "the neighbour jumps cover every lane of a group");
static_assert(mrg32k3a_part_threads % max_group_threads == 0, "a part of a block is whole lane groups");

}  // namespace HWY_NAMESPACE
}  // namespace kiv_lanes
HWY_AFTER_NAMESPACE();

#endif  // KIV_LANES_WORDS_INL_H_
