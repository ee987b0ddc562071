// How the lane kernels store a vector of values: into the caches, or past
// them straight to memory.
//
// Per-target code: kiv_gpu_rng_lanes.cpp includes it once for each
// instruction set that Highway compiles, inside that set's namespace.

// Per-target include guard.
#if defined(KIV_LANES_STORES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KIV_LANES_STORES_INL_H_
#undef KIV_LANES_STORES_INL_H_
#else
#define KIV_LANES_STORES_INL_H_
#endif

#include <cstddef>
#include <cstdint>

#include <hwy/highway.h>
#include <hwy/cache_control.h>

HWY_BEFORE_NAMESPACE();
namespace kiv_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

bool aligned(const void* p, std::size_t bytes) { return reinterpret_cast<std::uintptr_t>(p) % bytes == 0; }

// Stores of a vector of values: into the caches, or past them as far as the
// address is aligned for it.
struct cached_store {
  template <class V, typename T>
  HWY_INLINE void operator()(V x, T* to) const {
    hn::StoreU(x, hn::DFromV<V>(), to);
  }
};

struct streaming_store {
  template <class V, typename T>
  HWY_INLINE void operator()(V x, T* to) const {
    const hn::DFromV<V> reals;
#if HWY_TARGET != HWY_SCALAR
    // The streaming stores of the vector targets write 16 bytes or more.
    const hn::Full128<T> piece;
    if constexpr (hn::MaxLanes(reals) >= hn::MaxLanes(piece)) {
      if (aligned(to, hn::Lanes(reals) * sizeof(T))) {
        hn::Stream(x, reals, to);
        return;
      }
      if (aligned(to, sizeof(hn::Vec<decltype(piece)>))) {  // memory from malloc, say
        HWY_ALIGN T buffer[HWY_MAX_BYTES / sizeof(T)];
        hn::Store(x, reals, buffer);
        for (std::size_t i = 0; i < hn::Lanes(reals); i += hn::Lanes(piece)) {
          hn::Stream(hn::Load(piece, buffer + i), piece, to + i);
        }
        return;
      }
    }
#endif
    hn::StoreU(x, reals, to);
  }
};

// Calls f with the stores that `stream` asks for: each kind its own copy of
// f, so that the choice is not made store by store.
template <class F>
HWY_INLINE void with_store(bool stream, F&& f) {
  if (stream) {
    f(streaming_store());
  } else {
    f(cached_store());
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace kiv_lanes
HWY_AFTER_NAMESPACE();

#endif  // KIV_LANES_STORES_INL_H_
