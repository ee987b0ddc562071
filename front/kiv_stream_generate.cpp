#include "kiv_stream_generate.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kiv_engine.h"
#include "kiv_mrg32k3a_host.h"

namespace {

// randi's outputs pass through a buffer of doubles unless the result is one.
constexpr std::size_t integer_buffer_values = std::size_t{1} << 20;

template <typename T>
kiv_front_refusal generate_positions(const kiv_stream& stream, int distribution, unsigned long long position,
                                     std::size_t count, T* result, const kiv_front_stop& stop) {
  kiv_engine_plan plan{};
  for (int w = 0; w < 3; ++w) {
    plan.seed1[w] = stream.substream_start.v1[w];
    plan.seed2[w] = stream.substream_start.v2[w];
  }
  plan.offset = position;
  plan.layout = KIV_ENGINE_SEQUENCE;
  plan.distribution = distribution;
  plan.element = sizeof(T) == sizeof(float) ? KIV_ENGINE_FLOAT : KIV_ENGINE_DOUBLE;
  plan.count = count;
  plan.stop_requested = stop.requested;
  plan.stop_context = stop.context;
  kiv_engine_status status;
  kiv_engine_fill(&plan, result, &status);
  return kiv_front_engine_refusal(status);
}

template <typename I>
I from_bits(unsigned long long bits) {
  if constexpr (std::is_floating_point_v<I>) {
    return static_cast<I>(static_cast<long long>(bits));  // within +-2^53: exact
  } else {
    return static_cast<I>(bits);  // two's complement: the bound's own class
  }
}

// randi's rule for one width w <= m1: r = z - 1 is taken when it lies below
// the largest multiple of w, q w <= r < (q + 1) w with (q + 1) w <= m1, and
// gives r mod w. randi and randperm both take it from here.
bool accepted(std::uint32_t r, std::uint32_t width, std::uint32_t& value) {
  const std::uint32_t q = r / width;
  value = r - q * width;
  return (static_cast<std::uint64_t>(q) + 1) * width <= mrg32k3a_m1;
}

// Writes the accepted values from result[filled] on, reading uniforms[0 ..
// n), which may lie at or after result + filled. Returns the new fill count.
template <typename I>
std::size_t accept(const double* uniforms, std::size_t n, const kiv_stream_draw& draw, I* result, std::size_t filled) {
  const auto width = static_cast<std::uint32_t>(draw.width);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t offset = 0;
    if (accepted(mrg32k3a_combined_output(uniforms[i]) - 1, width, offset)) {
      result[filled++] = from_bits<I>(draw.low_bits + offset);
    }
  }
  return filled;
}

// The entries of a = 1 .. n that a partial shuffle touches: all of them in
// a plain array while n is small beside k, else only those moved so far.
class permutation_entries {
 public:
  permutation_entries(std::uint32_t n, std::size_t k) : dense_(dense(n, k)) {
    if (dense_) {
      all_.resize(n);
      for (std::uint32_t i = 0; i < n; ++i) all_[i] = i + 1;
    } else {
      moved_.reserve(2 * k);
    }
  }
  // About what the entries take at most, for a message.
  static std::size_t bytes(std::uint32_t n, std::size_t k) {
    return dense(n, k) ? n * sizeof(std::uint32_t) : 2 * k * 4 * sizeof(std::uint32_t);
  }
  // Swaps a(i) and a(j), 0-based, and returns the new a(i).
  std::uint32_t swap(std::uint32_t i, std::uint32_t j) {
    if (dense_) {
      std::swap(all_[i], all_[j]);
      return all_[i];
    }
    const std::uint32_t at_i = entry(i);
    const std::uint32_t at_j = entry(j);
    moved_[j] = at_i;
    moved_[i] = at_j;
    return at_j;
  }

 private:
  static constexpr std::size_t dense_factor = 4;
  static constexpr std::size_t dense_floor = 1024;
  static bool dense(std::uint32_t n, std::size_t k) { return n <= dense_factor * k + dense_floor; }
  std::uint32_t entry(std::uint32_t i) const {
    const auto found = moved_.find(i);
    return found == moved_.end() ? i + 1 : found->second;
  }
  bool dense_;
  std::vector<std::uint32_t> all_;
  std::unordered_map<std::uint32_t, std::uint32_t> moved_;
};

kiv_front_refusal out_of_positions() {
  return {"position", "the draw ran out of positions before the stream's last position, 2^64 - 1"};
}

}  // namespace

template <typename T>
kiv_front_refusal kiv_stream_generate(const kiv_stream& stream, int distribution, std::size_t count, T* result,
                                      const kiv_front_stop& stop) {
  return generate_positions(stream, distribution, stream.position, count, result, stop);
}

template <typename I>
kiv_front_refusal kiv_stream_generate_integers(const kiv_stream& stream, const kiv_stream_draw& draw, I* result,
                                               unsigned long long& consumed, const kiv_front_stop& stop) {
  constexpr bool in_result = std::is_same_v<I, double>;
  std::unique_ptr<double[]> buffer;
  if (!in_result && draw.count != 0) {
    const std::size_t values = std::min(draw.count, integer_buffer_values);
    buffer.reset(new (std::nothrow) double[values]);
    if (!buffer) return {"outOfMemory", kiv_front_out_of_memory_message(values * sizeof(double), "for the draws")};
  }
  unsigned long long position = stream.position;
  std::size_t filled = 0;
  while (filled < draw.count) {
    std::size_t n = draw.count - filled;
    if (!in_result) n = std::min(n, integer_buffer_values);
    if (n > std::numeric_limits<unsigned long long>::max() - position) return out_of_positions();
    double* uniforms = buffer.get();
    if constexpr (in_result) uniforms = result + filled;
    const kiv_front_refusal failure =
        generate_positions<double>(stream, KIV_ENGINE_UNIFORM, position, n, uniforms, stop);
    if (failure.mnemonic != nullptr) return failure;
    filled = accept(uniforms, n, draw, result, filled);
    position += n;
  }
  consumed = position - stream.position;
  return {};
}

kiv_front_refusal kiv_stream_generate_permutation(const kiv_stream& stream, const kiv_stream_draw& draw,
                                                  double* result, unsigned long long& consumed,
                                                  const kiv_front_stop& stop) {
  const std::size_t k = draw.count;
  const std::uint32_t n = static_cast<std::uint32_t>(draw.n);
  const std::size_t buffered = std::min(k, integer_buffer_values);
  try {
    std::unique_ptr<double[]> uniforms(new double[buffered]);
    permutation_entries entries(n, k);
    unsigned long long position = stream.position;
    std::size_t i = 0;
    while (i < k) {
      // Enough positions for the rest when none is rejected; when some are,
      // a few more are drawn than are used.
      const unsigned long long left = std::numeric_limits<unsigned long long>::max() - position;
      if (left == 0) return out_of_positions();
      const std::size_t drawn = static_cast<std::size_t>(std::min<unsigned long long>(std::min(k - i, buffered), left));
      const kiv_front_refusal failure =
          generate_positions<double>(stream, KIV_ENGINE_UNIFORM, position, drawn, uniforms.get(), stop);
      if (failure.mnemonic != nullptr) return failure;
      for (std::size_t p = 0; p < drawn && i < k; ++p) {
        ++position;
        const auto at = static_cast<std::uint32_t>(i);
        std::uint32_t offset = 0;
        if (!accepted(mrg32k3a_combined_output(uniforms[p]) - 1, n - at, offset)) continue;
        result[i++] = entries.swap(at, at + offset);
      }
    }
    consumed = position - stream.position;
    return {};
  } catch (const std::bad_alloc&) {
    return {"outOfMemory", kiv_front_out_of_memory_message(buffered * sizeof(double) + permutation_entries::bytes(n, k),
                                                           "for the permutation")};
  }
}

template kiv_front_refusal kiv_stream_generate<float>(const kiv_stream&, int, std::size_t, float*,
                                                      const kiv_front_stop&);
template kiv_front_refusal kiv_stream_generate<double>(const kiv_stream&, int, std::size_t, double*,
                                                       const kiv_front_stop&);
#define KIV_STREAM_INTEGERS(I)                                                                              \
  template kiv_front_refusal kiv_stream_generate_integers<I>(const kiv_stream&, const kiv_stream_draw&, I*, \
                                                             unsigned long long&, const kiv_front_stop&);
KIV_STREAM_INTEGERS(double)
KIV_STREAM_INTEGERS(float)
KIV_STREAM_INTEGERS(std::int8_t)
KIV_STREAM_INTEGERS(std::uint8_t)
KIV_STREAM_INTEGERS(std::int16_t)
KIV_STREAM_INTEGERS(std::uint16_t)
KIV_STREAM_INTEGERS(std::int32_t)
KIV_STREAM_INTEGERS(std::uint32_t)
KIV_STREAM_INTEGERS(std::int64_t)
KIV_STREAM_INTEGERS(std::uint64_t)
#undef KIV_STREAM_INTEGERS
