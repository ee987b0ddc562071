// Launching a grid block by block, for kernels that also come as a version
// that runs all the threads of a block at once (in SIMD lanes, say). The
// stand-in knows nothing of what such a version computes: it validates the
// launch as cudaLaunchKernel does and hands each block to a worker.
#pragma once

#include "cpu_cuda/runtime.h"

namespace cpu_cuda {

// Runs the `count` parts of blocks from index `first` on, in that order: a
// worker's consecutive parts, so that a part may start from what the one
// before it left. A block of a launch with P parts per block is parts
// b P to b P + P - 1 (the body chooses what a part of its block is).
using lane_block_body = void (*)(const void* closure, unsigned long long first, unsigned long long count);

// False when the threads of a block are to run one at a time: with
// CPU_CUDA_LANES=0 in the environment, after testing::set_lanes(false), or
// while a test thread order other than index order is set. Callers then
// launch the one-thread kernel instead.
bool lane_blocks_enabled();

// Launches `body` over the blocks of `grid`, blocks of `block` threads, each
// in `parts_per_block` parts, in runs of consecutive parts that the workers
// of the pool take as they come free, and returns when all are done. A run
// has at least `min_parts_per_run` parts (where the grid has that many): the
// fewest whose work outweighs the body's fresh start. Fails as a kernel
// launch of the same configuration would, recording the error.
cudaError_t launch_lane_blocks(lane_block_body body, const void* closure, dim3 grid, dim3 block,
                               unsigned int parts_per_block, unsigned long long min_parts_per_run);

}  // namespace cpu_cuda
