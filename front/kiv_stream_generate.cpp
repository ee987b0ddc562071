#include "kiv_stream_generate.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include "kiv_front_host_copy.h"
#include "kiv_gpu_rng_lib.h"
#include "kiv_mrg32k3a_host.h"

namespace {

constexpr unsigned long long half_way = 1ull << 63;
// A staged block of 64 threads with 16 values each. A staged launch rounds
// each thread's count up to a multiple of 16 and drops what lies past
// nb * np, so launches of whole such blocks draw nothing they drop and keep
// every element index below nb * np.
constexpr std::size_t block_unit = 1024;
constexpr std::size_t largest_block_units = 64;
constexpr std::size_t blocks_for_balance = 256;
// Values a group of launches writes at most: in place, or through a device
// buffer, whose groups of doubles fit the largest buffer the fronts keep.
constexpr std::size_t in_place_chunk = std::size_t{1} << 30;
constexpr std::size_t buffered_chunk = kiv_front_kept_device_ceiling / sizeof(double);  // 2^25
// randi's outputs pass through a buffer of doubles unless the result is one.
constexpr std::size_t integer_buffer_values = std::size_t{1} << 20;

struct seeding {
  const kiv_stream_state_vector* start;  // position 0
  kiv_stream_state_vector half;          // position 2^63, made when needed
  bool half_made = false;
};

kiv_front_staged_launch launch_at(const kiv_stream& stream, seeding& origin, unsigned long long position, int nb,
                                  int np, std::size_t first) {
  kiv_front_staged_launch launch;
  const kiv_stream_state_vector* state = origin.start;
  if (position >= half_way) {
    if (!origin.half_made) {
      origin.half = kiv_stream_half_way(stream);
      origin.half_made = true;
    }
    state = &origin.half;
    position -= half_way;
  }
  for (int w = 0; w < 3; ++w) {
    launch.seed1[w] = state->v1[w];
    launch.seed2[w] = state->v2[w];
  }
  launch.offset = position;
  launch.nb = nb;
  launch.np = np;
  launch.first = first;
  return launch;
}

// Values of positions `position` .. position + count - 1 into result[0 .. count).
// Each group of launches: whole blocks of a size that keeps enough blocks
// for every worker, then whole blocks of 1024, then one block for the rest.
// Every launch starts an even number of positions after the draw's first,
// so normal pairs stay whole.
template <typename T>
kiv_front_refusal generate_positions(const kiv_stream& stream, kiv_front_launch<T> launch,
                                     unsigned long long position, std::size_t count, T* result) {
  seeding origin{&stream.substream_start, {}, false};
  const std::size_t chunk_limit = kiv_front_device_works_in_host_memory() ? in_place_chunk : buffered_chunk;
  for (std::size_t done = 0; done < count;) {
    const std::size_t chunk = std::min(chunk_limit, count - done);
    const std::size_t units = std::clamp<std::size_t>(chunk / (block_unit * blocks_for_balance), 1, largest_block_units);
    const std::size_t block = units * block_unit;
    const std::size_t large = chunk / block;
    const std::size_t small = chunk % block / block_unit;
    const std::size_t rest = chunk % block_unit;
    const unsigned long long at = position + done;
    const kiv_front_staged_launch launches[3] = {
        launch_at(stream, origin, at, static_cast<int>(large), static_cast<int>(block), 0),
        launch_at(stream, origin, at + large * block, static_cast<int>(small), static_cast<int>(block_unit),
                  large * block),
        launch_at(stream, origin, at + large * block + small * block_unit, 1, static_cast<int>(rest),
                  chunk - rest)};
    const kiv_front_refusal failure = kiv_front_generate_staged<T>(launches, 3, chunk, launch, result + done);
    if (failure.mnemonic != nullptr) return failure;
    done += chunk;
  }
  return {};
}

template <typename I>
I from_bits(unsigned long long bits) {
  if constexpr (std::is_floating_point_v<I>) {
    return static_cast<I>(static_cast<long long>(bits));  // within +-2^53: exact
  } else {
    return static_cast<I>(bits);  // two's complement: the bound's own class
  }
}

// The combined output z of a uniform double z * scale: z * scale * m1 lies
// within z * 2^-52 of z, so rounding recovers z exactly.
inline std::uint32_t combined_output(double uniform) {
  return static_cast<std::uint32_t>(uniform * static_cast<double>(mrg32k3a_m1) + 0.5);
}

// Accepts r = z - 1 below the largest multiple of the width; writes the
// accepted values from result[filled] on, reading uniforms[0 .. n), which
// may lie at or after result + filled. Returns the new fill count.
template <typename I>
std::size_t accept(const double* uniforms, std::size_t n, const kiv_stream_draw& draw, I* result, std::size_t filled) {
  const std::uint32_t width = static_cast<std::uint32_t>(draw.width);
  const std::uint32_t limit = static_cast<std::uint32_t>(mrg32k3a_m1 / draw.width * draw.width - 1);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t r = combined_output(uniforms[i]) - 1;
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
kiv_front_refusal kiv_stream_generate(const kiv_stream& stream, kiv_front_launch<T> launch, std::size_t count,
                                      T* result) {
  return generate_positions(stream, launch, stream.position, count, result);
}

template <typename I>
kiv_front_refusal kiv_stream_generate_integers(const kiv_stream& stream, const kiv_stream_draw& draw, I* result,
                                               unsigned long long& consumed) {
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
        generate_positions<double>(stream, kiv_gpu_mrg32k3a_uniform<double>, position, n, uniforms);
    if (failure.mnemonic != nullptr) return failure;
    filled = accept(uniforms, n, draw, result, filled);
    position += n;
  }
  consumed = position - stream.position;
  return {};
}

template kiv_front_refusal kiv_stream_generate<float>(const kiv_stream&, kiv_front_launch<float>, std::size_t, float*);
template kiv_front_refusal kiv_stream_generate<double>(const kiv_stream&, kiv_front_launch<double>, std::size_t,
                                                       double*);
#define KIV_STREAM_INTEGERS(I)                                                                              \
  template kiv_front_refusal kiv_stream_generate_integers<I>(const kiv_stream&, const kiv_stream_draw&, I*, \
                                                             unsigned long long&);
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
