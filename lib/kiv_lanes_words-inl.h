// The lane word type of the CPU build's lane kernels: the state words of
// several threads side by side, one per 64-bit lane, with the fold
// arithmetic of the generator for them, and the lane groups that the kernels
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

// The state words of several threads, one per 64-bit lane. Words and sums
// stay below 2^62, so signed comparisons serve.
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
  static word sub_from(unsigned int m, word x) { return hn::Sub(set(m), x); }
  static word high_half(wide V) { return hn::ShiftRight<32>(V); }
  // lo + C hi = V - (2^32 - C) hi: no masking of the low half.
  template <unsigned int C>
  static wide fold_wide(wide V) {
    return hn::Sub(V, mul(static_cast<unsigned int>(0x100000000ull - C), high_half(V)));
  }
  // lo + C hi is below 2 M: one conditional subtraction of M.
  template <unsigned int M, unsigned int C>
  static word fold_once(wide V) {
    return below<M>(fold_wide<C>(V));
  }
  static word combine(word p1, word p2) {
    const word d = hn::Sub(p1, p2);
    return hn::IfThenElse(less(p2, p1), d, hn::Add(d, set(mrg32k3a_m1)));
  }
  template <typename T>
  static auto to_real(word z) {
    if constexpr (sizeof(T) == sizeof(double)) {
      return exact_double(z);
    } else {
      return hn::DemoteTo(float_tag(), exact_double(z));  // rounded once, as T(z) is
    }
  }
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
  // Single precision through double precision, rounded once at the end.
  static double_vector log(double_vector x) { return vector_log(x); }
  static float_vector log(float_vector x) {
    return hn::DemoteTo(float_tag(), vector_log(hn::PromoteTo(double_tag(), x)));
  }
  static void sincos(double_vector x, double_vector* s, double_vector* c) { vector_sincos(x, s, c); }
  static void sincos(float_vector x, float_vector* s, float_vector* c) {
    double_vector sd;
    double_vector cd;
    vector_sincos(hn::PromoteTo(double_tag(), x), &sd, &cd);
    *s = hn::DemoteTo(float_tag(), sd);
    *c = hn::DemoteTo(float_tag(), cd);
  }
};

// Threads of a lane group: `vectors` vectors side by side, so that their
// independent steps overlap.
constexpr int vectors = 2;

struct lane_group {
  // Written out: Highway 1.0.3 compiles NEON code with the crypto extension,
  // and an implicit constructor, compiled without it, cannot inline the
  // vectors' own.
  lane_group() {}
  lane_vector v1[vectors][3];
  lane_vector v2[vectors][3];
};

// `count` steps of every vector of a group's words, out(k, v, z) taking
// vector v's combined outputs of step k. Three steps at a time keep the words
// in place (mrg32k3a_next_in_place): copied from step to step, they cost a
// store each at every step. The triples' end is counted first: bounded by
// `k + 3 <= count`, GCC 14 loses the bound of a phase's steps and warns of
// stores past the array that receives them.
template <class Out>
HWY_INLINE void steps(lane_vector (&v1)[vectors][3], lane_vector (&v2)[vectors][3], int count, Out&& out) {
  int k = 0;
  const int triples_end = count - count % 3;
  for (; k < triples_end; k += 3) {
    for (int v = 0; v < vectors; ++v) out(k, v, mrg32k3a_next_in_place<mrg32k3a_vector, 0>(v1[v], v2[v]));
    for (int v = 0; v < vectors; ++v) out(k + 1, v, mrg32k3a_next_in_place<mrg32k3a_vector, 1>(v1[v], v2[v]));
    for (int v = 0; v < vectors; ++v) out(k + 2, v, mrg32k3a_next_in_place<mrg32k3a_vector, 2>(v1[v], v2[v]));
  }
  for (; k < count; ++k) {
    for (int v = 0; v < vectors; ++v) out(k, v, mrg32k3a_next<mrg32k3a_vector>(v1[v], v2[v]));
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
