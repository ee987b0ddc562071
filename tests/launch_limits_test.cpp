// Launches at and beyond 2^31 elements and near 2^32 threads, in both
// layouts and on both of the stand-in's paths, without the memory they
// would fill: the stand-in runs only the last blocks, into address space of
// which only their elements are memory. And the launches past the library's
// limits, refused before they start.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "cpu_cuda/testing.h"
#include "kernels.h"

namespace {

constexpr unsigned int untouched = 0xffffffffu;  // a NaN that no uniform is

// Address space for `count` floats of which only the elements from `from`
// on are memory: below them nothing is mapped that a write could reach, and
// after them a page that must stay untouched.
class tail_buffer {
 public:
  tail_buffer(unsigned long long count, unsigned long long from) : count_(count) {
    const auto page = static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
    const unsigned long long end = (count * sizeof(float) + page - 1) / page * page + page;
    bytes_ = end + page;
    base_ = static_cast<char*>(mmap(nullptr, bytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    if (base_ == MAP_FAILED) throw std::runtime_error("no address space for the buffer");
    begin_ = from * sizeof(float) / page * page;
    if (mprotect(base_ + begin_, end - begin_, PROT_READ | PROT_WRITE) != 0) throw std::runtime_error("mprotect");
    std::memset(base_ + begin_, 0xff, end - begin_);
    end_ = end;
  }
  ~tail_buffer() { munmap(base_, bytes_); }
  tail_buffer(const tail_buffer&) = delete;
  tail_buffer& operator=(const tail_buffer&) = delete;

  float* get() const { return reinterpret_cast<float*>(base_); }
  unsigned int bits(unsigned long long element) const {
    unsigned int b;
    std::memcpy(&b, base_ + element * sizeof(float), sizeof b);
    return b;
  }
  // Elements of the mapped tail before `from` and after the buffer's end.
  unsigned long long first_mapped() const { return begin_ / sizeof(float); }
  unsigned long long last_mapped() const { return end_ / sizeof(float); }
  unsigned long long count() const { return count_; }

 private:
  unsigned long long count_;
  unsigned long long bytes_ = 0;
  unsigned long long begin_ = 0;
  unsigned long long end_ = 0;
  char* base_ = nullptr;
};

// Runs only the blocks from `first` on, while it lives.
class last_blocks {
 public:
  explicit last_blocks(unsigned long long first) { cpu_cuda::testing::run_blocks_from(first); }
  ~last_blocks() { cpu_cuda::testing::run_blocks_from(0); }
  last_blocks(const last_blocks&) = delete;
  last_blocks& operator=(const last_blocks&) = delete;
};

const unsigned int seed1[3] = {4294967000u, 12, 345678};
const unsigned int seed2[3] = {9, 4294944000u, 77};

void seed() {
  unsigned int s1[3] = {seed1[0], seed1[1], seed1[2]}, s2[3] = {seed2[0], seed2[1], seed2[2]};
  kiv_gpu_mrg32k3a_init(s1, s2, 0);
}

std::string bits_text(unsigned int b) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", b);
  return text;
}

struct large_case {
  const char* what;
  int nb, nt, np;            // nt == 1: staged layout
  unsigned long long first;  // the first block run
};

unsigned long long elements(const large_case& c) {
  return 1ull * c.nb * (c.nt == 1 ? 1 : static_cast<unsigned int>(c.nt)) * static_cast<unsigned int>(c.np);
}

// The first element that the blocks from c.first on write: a staged
// kernel's block holds 64 x 16 ceil(np / 1024) elements, up to N = nb np.
unsigned long long first_written(const large_case& c) {
  if (c.nt != 1) return c.first * static_cast<unsigned int>(c.nt) * static_cast<unsigned int>(c.np);
  return std::min(c.first * 64ull * 16 * ((c.np - 1) / 1024 + 1), elements(c));
}

// Each element the blocks from `first` on write holds the uniform of its
// sequence position, from the plain recurrence; every other mapped element
// is untouched.
void expect_tail_exact(const large_case& c, const tail_buffer& out) {
  const ref::state start = ref::from_seeds(seed1, seed2);
  const bool staged = c.nt == 1;
  const unsigned long long written_from = first_written(c);
  if (staged) {
    ref::state s = ref::advance(start, written_from);
    for (unsigned long long e = written_from; e < out.count(); ++e) {
      const unsigned int want = ref::bits_as<unsigned int>(ref::uniform_float(ref::step(s)));
      if (out.bits(e) != want) FAIL() << "element " << e << ": " << bits_text(out.bits(e)) << ", not " << bits_text(want);
    }
  } else {
    // Thread G = b B + t holds positions np G .. np G + np - 1 at b B np + k B + t.
    const unsigned long long B = static_cast<unsigned int>(c.nt), np = static_cast<unsigned int>(c.np);
    for (unsigned long long b = c.first; b < static_cast<unsigned long long>(c.nb); ++b) {
      for (unsigned long long t = 0; t < B; ++t) {
        ref::state s = ref::advance(start, static_cast<unsigned __int128>(np) * (b * B + t));
        for (unsigned long long k = 0; k < np; ++k) {
          const unsigned long long e = (b * np + k) * B + t;
          const unsigned int want = ref::bits_as<unsigned int>(ref::uniform_float(ref::step(s)));
          if (out.bits(e) != want) FAIL() << "element " << e << ": " << bits_text(out.bits(e)) << ", not " << bits_text(want);
        }
      }
    }
  }
  for (unsigned long long e = out.first_mapped(); e < written_from; ++e) {
    if (out.bits(e) != untouched) FAIL() << "element " << e << " before the blocks run was written";
  }
  for (unsigned long long e = out.count(); e < out.last_mapped(); ++e) {
    if (out.bits(e) != untouched) FAIL() << "element " << e << " past the end was written";
  }
}

// Element counts of 2^31 + 16384 (which 32-bit indices wrap), of 2^33 and of
// almost 2^40, and thread counts just below 2^32.
const large_case large_cases[] = {
    {"direct, 2^31 + 16384 elements", 256, 64, 131073, 255},
    {"staged, 2^31 + 16384 elements", 256, 1, (1 << 23) + 64, 255},
    {"direct, 2^32 - 64 threads", (1 << 26) - 1, 64, 2, (1 << 26) - 3},
    {"staged, 2^32 - 64 threads", (1 << 26) - 1, 1, 1024, (1 << 26) - 3},
    {"direct, 2^40 - 2^18 elements", (1 << 22) - 1, 1024, 256, (1 << 22) - 2},
    {"staged, 2^40 - 2^20 elements", 1 << 20, 1, (1 << 20) - 1, (1 << 20) - 2},
};

TEST(LaunchLimits, LastBlocksOfLargeLaunchesAreExact) {
  for (const bool lanes : {true, false}) {
    for (const auto& c : large_cases) {
      SCOPED_TRACE(testing::Message() << c.what << (lanes ? ", lanes" : ", one thread at a time"));
      tail_buffer out(elements(c), first_written(c));
      seed();
      cpu_cuda::testing::set_lanes(lanes);
      {
        last_blocks only(c.first);
        kiv_gpu_mrg32k3a_uniform<float>(c.nb, c.nt, c.np, out.get());
      }
      cpu_cuda::testing::set_lanes(true);
      expect_tail_exact(c, out);
    }
  }
}

TEST(LaunchLimitsDeathTest, LaunchesPastTheLimitsAreRefusedBeforeTheyStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct past_limit {
    const char* what;
    int nb, nt, np;
  };
  const past_limit cases[] = {
      {"direct, 2^32 threads", 1 << 22, 1024, 1},
      {"staged, 2^32 threads", 1 << 26, 1, 16},
      {"direct, 2^40 + 2^18 elements", (1 << 22) - 1, 1024, 257},
      {"staged, 2^40 elements", 1 << 20, 1, 1 << 20},
  };
  // The report of a failed launch, with the runtime's text for an invalid value.
  const std::string report = std::string("^kiv_gpu_utilCheckMsg CUDA error: kiv_gpu_mrg32k3a_normal execution failed\n") +
                             " in file <kiv_gpu_rng_lib>, line 461 : " + cudaGetErrorString(cudaErrorInvalidValue) +
                             "\\.\n$";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A launch that started would write through the null pointer and crash.
    EXPECT_EXIT(
        {
          seed();
          kiv_gpu_mrg32k3a_normal<double>(c.nb, c.nt, c.np, nullptr);
        },
        ::testing::ExitedWithCode(255), report);
  }
}

}  // namespace
