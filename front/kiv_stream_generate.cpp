#include "kiv_stream_generate.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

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

// Accepts r = z - 1 below the largest multiple of the width; writes the
// accepted values from result[filled] on, reading uniforms[0 .. n), which
// may lie at or after result + filled. Returns the new fill count.
template <typename I>
std::size_t accept(const double* uniforms, std::size_t n, const kiv_stream_draw& draw, I* result, std::size_t filled) {
  const std::uint32_t width = static_cast<std::uint32_t>(draw.width);
  const std::uint32_t limit = static_cast<std::uint32_t>(mrg32k3a_m1 / draw.width * draw.width - 1);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t r = mrg32k3a_combined_output(uniforms[i]) - 1;
    if (r > limit) continue;
    result[filled++] = from_bits<I>(draw.low_bits + r % width);
  }
  return filled;
}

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
