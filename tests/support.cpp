/*
 * Prepares what the tests compare against and decides whether they can run at all. A device check
 * registers itself during static initialization and skips the tests when no CUDA device can be
 * used. Expected values come from a CSV file or from exact matrix powers, and the device's
 * constant block is copied back to the host for comparison. Loading and copying throw on failure.
 */
#include "support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef KIV_TEST_DATA_DIR
#error "KIV_TEST_DATA_DIR must name the folder of the reference data"
#endif

namespace {

// Tests that need a device are skipped, with the reason, where there is none.
class device_environment : public ::testing::Environment {
 public:
  void SetUp() override {
    int devices = 0;
    const cudaError_t error = cudaGetDeviceCount(&devices);
    if (error != cudaSuccess) GTEST_SKIP() << "no usable CUDA device: " << cudaGetErrorString(error);
    if (devices == 0) GTEST_SKIP() << "no CUDA device";
  }
};

// GoogleTest owns the registered environment and deletes it, so nothing here frees it.
[[maybe_unused]] const ::testing::Environment* const device_check =
    ::testing::AddGlobalTestEnvironment(new device_environment);

}  // namespace

namespace ref {

std::vector<known_answer> load_known_answers() {
  const std::string path = std::string(KIV_TEST_DATA_DIR) + "/mrg32k3a_reference.csv";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<known_answer> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::stringstream fields(line);
    std::string name, seed1, seed2, position, z;
    std::getline(fields, name, ',');
    std::getline(fields, seed1, ',');
    std::getline(fields, seed2, ',');
    std::getline(fields, position, ',');
    std::getline(fields, z, ',');
    known_answer row{name, {}, {}, std::stoull(position), static_cast<std::uint32_t>(std::stoul(z))};
    std::stringstream words1(seed1), words2(seed2);
    // The three words of a seed share one comma-separated field and are split on whitespace.
    for (int i = 0; i < 3; ++i) words1 >> row.seed1[i], words2 >> row.seed2[i];
    rows.push_back(row);
  }
  return rows;
}

table skip_ahead_table(int component) {
  const std::uint64_t m = component == 1 ? m1 : m2;
  table words{};
  for (int k = 0; k < mrg32k3a_table_matrices; ++k) {
    const int g = k / 7;
    const int d = k % 7 + 1;
    // Matrix k advances d * 8^g steps: k = 9 gives g = 1, d = 3 and so 24 steps, and k = 147 gives
    // g = 21, d = 1 and 8^21 = 2^63.
    const matrix a = power(step_matrix(component), static_cast<unsigned __int128>(d) << (3 * g), m);
    for (int w = 0; w < 9; ++w) words[9 * k + w] = static_cast<unsigned int>(a[w]);
  }
  return words;
}

}  // namespace ref

constant_block read_constant_block() {
  constant_block block;
  const bool read = cudaMemcpyFromSymbol(block.v1.data(), mrg32k3a_v1, sizeof block.v1) == cudaSuccess &&
                    cudaMemcpyFromSymbol(block.v2.data(), mrg32k3a_v2, sizeof block.v2) == cudaSuccess &&
                    cudaMemcpyFromSymbol(block.A1.data(), mrg32k3a_A1, sizeof block.A1) == cudaSuccess &&
                    cudaMemcpyFromSymbol(block.A2.data(), mrg32k3a_A2, sizeof block.A2) == cudaSuccess;
  if (!read) throw std::runtime_error("cannot read the constant block back");
  return block;
}
