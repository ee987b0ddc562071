// A failing upload while seeding ends the process after the exact report,
// with the objects uploaded before it written (CPU stand-in only: it makes
// a chosen runtime call fail).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "cpu_cuda/testing.h"
#include "regex_literal.h"
#include "support.h"

namespace {

constexpr unsigned int poison = 0xdeadbeefu;
const std::array<unsigned int, 3> old_seed{11, 22, 33};

// Runs at exit in the dying child: shows which objects the failed seeding wrote.
void report_block_at_exit() {
  const constant_block block = read_constant_block();
  auto state = [](const std::array<unsigned int, 3>& v) { return v == old_seed ? "old" : "new"; };
  auto tables = [](const ref::table& t, int component) { return t == ref::skip_ahead_table(component) ? "new" : "old"; };
  std::fprintf(stderr, "v1 %s, v2 %s, A1 %s, A2 %s\n", state(block.v1), state(block.v2), tables(block.A1, 1),
               tables(block.A2, 2));
}

void seed_with_failing_upload(int failing_upload) {
  ref::table poisoned;
  poisoned.fill(poison);
  cudaMemcpyToSymbol(mrg32k3a_v1, old_seed.data(), sizeof old_seed);
  cudaMemcpyToSymbol(mrg32k3a_v2, old_seed.data(), sizeof old_seed);
  cudaMemcpyToSymbol(mrg32k3a_A1, poisoned.data(), sizeof poisoned);
  cudaMemcpyToSymbol(mrg32k3a_A2, poisoned.data(), sizeof poisoned);
  cpu_cuda::testing::fail_call(cpu_cuda::testing::runtime_call::memcpy_to_symbol, cudaErrorInvalidSymbol,
                               failing_upload);
  std::atexit(report_block_at_exit);
  std::array<unsigned int, 3> seed1{1, 2, 3}, seed2{4, 5, 6};
  kiv_gpu_mrg32k3a_init(seed1.data(), seed2.data(), 5);
  std::fprintf(stderr, "seeding returned\n");
}

TEST(SeedingDeathTest, FailingUploadReportsItsNumberAndExits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct upload_case {
    int calls_before;
    int number;
    const char* written;
  };
  // Uploads run in the order v1, v2, A1, A2; those before the failing one hold their new values.
  const upload_case cases[] = {{0, 407, "v1 old, v2 old, A1 old, A2 old"},
                               {1, 408, "v1 new, v2 old, A1 old, A2 old"},
                               {2, 409, "v1 new, v2 new, A1 old, A2 old"},
                               {3, 410, "v1 new, v2 new, A1 new, A2 old"}};
  for (const auto& c : cases) {
    const std::string report = "kiv_gpu_utilSafeCall Runtime API error in file <kiv_gpu_rng_lib>, line " +
                               std::to_string(c.number) + " : " + cudaGetErrorString(cudaErrorInvalidSymbol) + ".\n";
    EXPECT_EXIT(seed_with_failing_upload(c.calls_before), ::testing::ExitedWithCode(255),
                "^" + regex_literal(report) + regex_literal(c.written) + "\n$")
        << "upload " << c.number;
  }
}

}  // namespace
