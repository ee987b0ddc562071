// The instruction set that the CPU build's lane kernels run on.
#pragma once

// Highway's name of the target that its dispatch picks on this CPU ("AVX3",
// "AVX2", "SSE4", "NEON", ...): this file is compiled for the same targets as
// the lane kernels, and dispatched the same way.
const char* kiv_lanes_target_name();
