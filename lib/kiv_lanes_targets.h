// The instruction sets the CPU build's lane kernels are compiled for, set
// before Highway's headers: by the lane kernels themselves and by the tests
// that list the targets to try, so that both see the same ones.
#pragma once

// A group's state is an array of vectors, which vectors of a length known
// only at run time cannot form.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128 | HWY_RVV)
#endif
// On 64-bit ARM the baseline target beside NEON, which Highway leaves out by
// default: more than one instruction set to dispatch to and to test.
#if defined(__aarch64__) && !defined(HWY_COMPILE_ALL_ATTAINABLE)
#define HWY_COMPILE_ALL_ATTAINABLE
#endif
