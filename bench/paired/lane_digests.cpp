// The values of two builds of the library, compared bit for bit: FNV-1a
// digests of launches of every distribution and type, in both layouts and
// shapes that take every kernel path, on every instruction set the CPU runs
// and with one worker and all of them. Prints each digest pair and exits 1
// if any differ.
//
//   lane_digests BASE.so NEW.so
#include "kiv_lanes_targets.h"  // the library's targets, before Highway's headers
#include <hwy/targets.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

#include "build_loader.h"

namespace {

struct fill_shape {
  const char* what;
  int nb, nt, np;  // nt 1: the staged layout
};

// Parts of blocks, blocks by positions, odd shapes with short groups, and
// staged launches with and without a tail.
const fill_shape shapes[] = {
    {"direct, parts", 64, 64, 256},  {"direct, by positions", 256, 64, 4}, {"direct, odd", 7, 100, 37},
    {"direct, 3 threads", 5, 3, 19}, {"staged", 256, 1, 4096},             {"staged, tail", 3, 1, 1000},
};

std::uint64_t digest(const kiv_build& b, const kiv_build_fill& fill, long long values) {
  const long long bytes = values * (fill.doubles ? 8 : 4);
  void* out = b.alloc(bytes);
  if (out == nullptr) throw std::runtime_error("no memory");
  b.seed(0x123456789abull);
  if (b.launch(&fill, out) != 0) throw std::runtime_error("the launch failed");
  std::vector<unsigned char> host(static_cast<std::size_t>(bytes));
  b.download(host.data(), out, bytes);
  b.free(out);
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char byte : host) h = (h ^ byte) * 1099511628211ull;
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s BASE.so NEW.so\n", argv[0]);
    return 2;
  }
  try {
    const kiv_build builds[2] = {kiv_load_build("base", argv[1]), kiv_load_build("new", argv[2])};
    int differ = 0;
    int compared = 0;
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
      for (int workers : {1, 0}) {
        for (const fill_shape& s : shapes) {
          for (int distribution = 0; distribution < 3; ++distribution) {
            for (int doubles : {1, 0}) {
              const long long values = 1ll * s.nb * s.nt * s.np;
              const kiv_build_fill fill{distribution, doubles, s.nb, s.nt, values};
              std::uint64_t h[2];
              for (int b = 0; b < 2; ++b) {
                builds[b].workers(workers);
                builds[b].targets(target);
                h[b] = digest(builds[b], fill, values);
                builds[b].targets(0);
                builds[b].workers(0);
              }
              ++compared;
              differ += h[0] != h[1];
              std::printf("%-8s %-8s %-22s %-12s %-7s %016llx %016llx %s\n", hwy::TargetName(target),
                          workers == 1 ? "1 worker" : "all", s.what,
                          distribution == 0 ? "uniform" : distribution == 1 ? "exponential" : "normal",
                          doubles ? "double" : "float", static_cast<unsigned long long>(h[0]),
                          static_cast<unsigned long long>(h[1]), h[0] == h[1] ? "same" : "DIFFERENT");
            }
          }
        }
      }
    }
    std::printf("%d of %d digests differ\n", differ, compared);
    return differ == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
