// The generator's arithmetic, written once: the recurrence, the skip-ahead
// and the three transforms, as templates over the lane type L that holds
// the state words of one thread (mrg32k3a_scalar, below) or of several
// threads side by side (the CPU lane kernels' vector types).
//
// A lane type L provides, for residue words and 64-bit sums of products:
//   word, wide, mul(c, x) -> c x, mul_words(a, b) -> a b, zero(), add(a, b),
//   sub_from(m, x) -> m - x, below<M>(x) -> x mod M for x < 2 M,
//   fold_wide<C>(V) -> (V mod 2^32) + C (V / 2^32), congruent to V,
//   fold_once<M, C>(V) -> V mod M for V < 2^54 (C = 2^32 mod M),
//   combine(p1, p2) -> p1 - p2 modulo m1 in [1, m1],
//   to_real<T>(z) -> T(z) rounded once, times(x, c) -> x c for a constant c,
//   product(x, y), and log, sqrt and sincos of its reals.
//
// No include guard: the CPU lane code includes this file once for each
// instruction set it is built for, inside that instruction set's namespace,
// so that every copy is compiled for its own instructions.

// The math library's full-accuracy functions, by element type.
__device__ __forceinline__ double mrg32k3a_log(double x) { return log(x); }
__device__ __forceinline__ float mrg32k3a_log(float x) { return logf(x); }
__device__ __forceinline__ double mrg32k3a_sqrt(double x) { return sqrt(x); }
__device__ __forceinline__ float mrg32k3a_sqrt(float x) { return sqrtf(x); }
__device__ __forceinline__ void mrg32k3a_sincos(double x, double* s, double* c) { sincos(x, s, c); }
__device__ __forceinline__ void mrg32k3a_sincos(float x, float* s, float* c) { sincosf(x, s, c); }

// One thread's words: 32-bit residues, folded with 32-bit wrap-around; its
// reals go through the math library.
struct mrg32k3a_scalar {
  using word = unsigned int;
  using wide = unsigned long long;
  __device__ __forceinline__ static wide mul(unsigned int c, word x) { return static_cast<wide>(c) * x; }
  __device__ __forceinline__ static wide mul_words(word a, word b) { return static_cast<wide>(a) * b; }
  __device__ __forceinline__ static wide zero() { return 0; }
  // x mod M for x < 2 M.
  template <unsigned int M>
  __device__ __forceinline__ static word below(wide x) {
    if (x > M - 1) x -= M;
    return static_cast<word>(x);
  }
  __device__ __forceinline__ static wide add(wide a, wide b) { return a + b; }
  __device__ __forceinline__ static word sub_from(unsigned int m, word x) { return m - x; }
  template <unsigned int C>
  __device__ __forceinline__ static wide fold_wide(wide V) {
    return (V & 0xffffffffull) + C * (V >> 32);
  }
  // One fold by 2^32 = C (mod M) leaves lo + C hi below 2 M; where that sum
  // wraps past 2^32, adding C completes the subtraction of M.
  template <unsigned int M, unsigned int C>
  __device__ __forceinline__ static word fold_once(wide V) {
    const unsigned int lo = static_cast<unsigned int>(V);
    unsigned int p = lo + C * static_cast<unsigned int>(V >> 32);
    if (p < lo || p > M - 1) p += C;
    return p;
  }
  __device__ __forceinline__ static word combine(word p1, word p2) {
    word z = p1 - p2;
    if (p1 <= p2) z -= mrg32k3a_fold1;  // p1 - p2 + m1 modulo 2^32
    return z;
  }
  template <typename T>
  __device__ __forceinline__ static T to_real(word z) {
    return static_cast<T>(z);
  }
  template <typename T>
  __device__ __forceinline__ static T times(T x, T c) {
    return x * c;
  }
  template <typename T>
  __device__ __forceinline__ static T product(T x, T y) {
    return x * y;
  }
  template <typename T>
  __device__ __forceinline__ static T log(T x) {
    return mrg32k3a_log(x);
  }
  template <typename T>
  __device__ __forceinline__ static T sqrt(T x) {
    return mrg32k3a_sqrt(x);
  }
  template <typename T>
  __device__ __forceinline__ static void sincos(T x, T* s, T* c) {
    mrg32k3a_sincos(x, s, c);
  }
};

// One step of both components, on words that stay where they are: word J
// of each component is its oldest, x[k-3], and the new word x[k] takes its
// place; word J + 1 (mod 3) is x[k-2] and word J + 2 is x[k-1]. Three steps
// with J = 0, 1, 2 leave every word where it was, so that none is copied.
// Returns the combined output z, 1 <= z <= m1.
template <class L, int J>
__device__ __forceinline__ typename L::word mrg32k3a_next_in_place(typename L::word* v1, typename L::word* v2) {
  constexpr int oldest = J % 3;
  constexpr int middle = (J + 1) % 3;
  constexpr int newest = (J + 2) % 3;
  // Component 1: a12 x1[k-2] + a13 (m1 - x1[k-3]) < 2^54, one fold.
  const typename L::word w1 = L::sub_from(mrg32k3a_m1, v1[oldest]);
  const typename L::word p1 = L::template fold_once<mrg32k3a_m1, mrg32k3a_fold1>(
      L::add(L::mul(mrg32k3a_a12, v1[middle]), L::mul(mrg32k3a_a13, w1)));
  v1[oldest] = p1;

  // Component 2: the larger fold factor needs a 64-bit fold first.
  const typename L::word w2 = L::sub_from(mrg32k3a_m2, v2[oldest]);
  const typename L::wide V2 = L::add(L::mul(mrg32k3a_a21, v2[newest]), L::mul(mrg32k3a_a23, w2));
  const typename L::wide W2 = L::template fold_wide<mrg32k3a_fold2>(V2);
  const typename L::word p2 = L::template fold_once<mrg32k3a_m2, mrg32k3a_fold2>(W2);
  v2[oldest] = p2;

  return L::combine(p1, p2);
}

// One step, after which v[0], v[1], v[2] are x[k-2], x[k-1], x[k] again.
// After a step in place with J = 0: words 1, 2 and the new word 0 become
// words 0, 1, 2, whatever type the words are.
template <typename W>
__device__ __forceinline__ void mrg32k3a_rotate(W* v1, W* v2) {
  const W x1 = v1[0];
  const W x2 = v2[0];
  v1[0] = v1[1];
  v1[1] = v1[2];
  v1[2] = x1;
  v2[0] = v2[1];
  v2[1] = v2[2];
  v2[2] = x2;
}

template <class L>
__device__ __forceinline__ typename L::word mrg32k3a_next(typename L::word* v1, typename L::word* v2) {
  const typename L::word z = mrg32k3a_next_in_place<L, 0>(v1, v2);
  mrg32k3a_rotate(v1, v2);
  return z;
}

// ---------------------------------------------------------------------------
// Skip-ahead, one thread at a time: folds by 2^32 mod m instead of division.

// Row i of a matrix-vector product modulo m, for any 32-bit inputs: three
// terms below 2^32 + C 2^32 sum to below 2^49, and a fold leaves below 2 M.
template <unsigned int M, unsigned int C, class L = mrg32k3a_scalar>
__device__ __forceinline__ typename L::word mrg32k3a_fold_row(const typename L::word* A, int i,
                                                               const typename L::word* v) {
  typename L::wide sum = L::zero();
  for (int j = 0; j < 3; ++j) sum = L::add(sum, L::template fold_wide<C>(L::mul_words(A[i + 3 * j], v[j])));
  return L::template below<M>(L::template fold_wide<C>(sum));
}

template <unsigned int M, unsigned int C, class L = mrg32k3a_scalar>
__device__ __forceinline__ void mrg32k3a_fold_apply(const typename L::word* A, typename L::word* v) {
  const typename L::word r0 = mrg32k3a_fold_row<M, C, L>(A, 0, v);
  const typename L::word r1 = mrg32k3a_fold_row<M, C, L>(A, 1, v);
  const typename L::word r2 = mrg32k3a_fold_row<M, C, L>(A, 2, v);
  v[0] = r0;
  v[1] = r1;
  v[2] = r2;
}

__device__ __forceinline__ void mrg32k3a_skip_ahead(unsigned int* v1, unsigned int* v2, unsigned long long n) {
  for (int g = 0; n != 0; ++g, n >>= 3) {
    const int d = static_cast<int>(n & 7u);
    if (d != 0) {
      const int k = mrg32k3a_position_words * g + mrg32k3a_matrix_words * (d - 1);
      mrg32k3a_fold_apply<mrg32k3a_m1, mrg32k3a_fold1>(mrg32k3a_A1 + k, v1);
      mrg32k3a_fold_apply<mrg32k3a_m2, mrg32k3a_fold2>(mrg32k3a_A2 + k, v2);
    }
  }
}

// ---------------------------------------------------------------------------
// Where a thread's values lie. Every kernel takes its thread and element
// indices from here, in 64-bit arithmetic: a launch may hold 2^31 elements
// or more, and the launch functions refuse the ones whose indices would not
// fit (kiv_gpu_mrg32k3a_max_elements and _max_threads).

// Thread t of block b, B threads a block.
__device__ __forceinline__ unsigned long long mrg32k3a_global_thread(unsigned int B, unsigned long long b,
                                                                    unsigned int t) {
  return static_cast<unsigned long long>(B) * b + t;
}

// The element that value k of thread t of block b goes to, np values a
// thread, B threads a block: b B np + k B + t in the direct layout, where one
// iteration of a block fills consecutive elements; (b B + t) np + k in the
// staged layout, where a thread's values are consecutive.
template <bool staged>
__device__ __forceinline__ unsigned long long mrg32k3a_element(unsigned int np, unsigned int B, unsigned long long b,
                                                              unsigned int t, unsigned long long k) {
  if constexpr (staged) {
    return mrg32k3a_global_thread(B, b, t) * np + k;
  } else {
    return (b * np + k) * B + t;
  }
}

// Loads the constant-block state and skips to thread gid's stretch.
__device__ __forceinline__ void mrg32k3a_position(int np, unsigned long long gid, unsigned int* v1, unsigned int* v2) {
  for (int i = 0; i < 3; ++i) {
    v1[i] = mrg32k3a_v1[i];
    v2[i] = mrg32k3a_v2[i];
  }
  const unsigned long long offset = static_cast<unsigned long long>(static_cast<long long>(np)) * gid;
  mrg32k3a_skip_ahead(v1, v2, offset);
}

// ---------------------------------------------------------------------------
// Transforms.

__device__ __forceinline__ double mrg32k3a_uniform_scale(double) { return mrg32k3a_double_scale; }
__device__ __forceinline__ float mrg32k3a_uniform_scale(float) { return mrg32k3a_float_scale; }
__device__ __forceinline__ double mrg32k3a_angle_scale(double) { return mrg32k3a_double_angle; }
__device__ __forceinline__ float mrg32k3a_angle_scale(float) { return mrg32k3a_float_angle; }

// The uniform of a combined output: z times the scale, rounded once each.
template <class L, typename T>
__device__ __forceinline__ auto mrg32k3a_to_uniform(typename L::word z) {
  return L::times(L::template to_real<T>(z), mrg32k3a_uniform_scale(T()));
}

template <class L, typename T>
__device__ __forceinline__ auto mrg32k3a_exponential(typename L::word z) {
  return L::log(mrg32k3a_to_uniform<L, T>(z));
}

// Box-Muller: the radius from log u(z1), the angle from z2.
template <class L, typename T>
__device__ __forceinline__ auto mrg32k3a_angle(typename L::word z2) {
  return L::times(L::template to_real<T>(z2), mrg32k3a_angle_scale(T()));
}

// Returns the sine member of the pair and leaves the cosine member in
// `cosine`. R: the reals of the lane type, T: their element type.
template <class L, typename T, typename R>
__device__ __forceinline__ R mrg32k3a_polar(R log_u1, R theta, R& cosine) {
  R s;
  R c;
  L::sincos(theta, &s, &c);
  const R r = L::sqrt(L::times(log_u1, static_cast<T>(-2.0)));
  cosine = L::product(r, c);
  return L::product(r, s);
}

// The value of one loop iteration of one thread. `spare` carries the cosine
// member of a Box-Muller pair to the next iteration (NaN: none held); the
// other distributions leave it alone.
template <distribution_types D, typename T>
__device__ __forceinline__ T mrg32k3a_draw(unsigned int* v1, unsigned int* v2, T& spare) {
  if constexpr (D == UNIFORM) {
    return mrg32k3a_to_uniform<mrg32k3a_scalar, T>(mrg32k3a_next<mrg32k3a_scalar>(v1, v2));
  } else if constexpr (D == EXPONENTIAL) {
    return mrg32k3a_exponential<mrg32k3a_scalar, T>(mrg32k3a_next<mrg32k3a_scalar>(v1, v2));
  } else {
    static_assert(D == NORMAL, "unknown distribution");
    if (!isnan(spare)) {
      const T held = spare;
      spare = static_cast<T>(NAN);
      return held;
    }
    // The order of the one-thread kernels: the logarithm before the second step.
    const T log_u1 = mrg32k3a_exponential<mrg32k3a_scalar, T>(mrg32k3a_next<mrg32k3a_scalar>(v1, v2));
    const T theta = mrg32k3a_angle<mrg32k3a_scalar, T>(mrg32k3a_next<mrg32k3a_scalar>(v1, v2));
    return mrg32k3a_polar<mrg32k3a_scalar, T>(log_u1, theta, spare);
  }
}
