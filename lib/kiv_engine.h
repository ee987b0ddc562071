/* The generator's engine: one per process, for C, C++ and CUDA callers.
 *
 * kiv_engine_fill fills host memory with the values of a plan: seeds, an
 * offset (any 64-bit count of steps), a layout, a distribution and an element
 * type. The engine owns what the fills share: the worker pool of the CPU
 * build, and on a GPU the device buffer and the page-locked ring that bring
 * results back, which it keeps between fills until kiv_engine_release. A fill
 * runs under the engine's lock, so fills from several host threads run one
 * after the other and never mix their start states.
 *
 * A fill returns a status and never ends the process nor throws: a failing
 * runtime call, a malformed setting or an interrupt is reported with the
 * runtime's text, and what the fill took is released, so that the next fill
 * into the same memory works. */
#ifndef KIV_ENGINE_H
#define KIV_ENGINE_H

#include <stddef.h>

/* This header's version; kiv_engine_version () gives the library's. */
#define KIV_ENGINE_VERSION_MAJOR 1
#define KIV_ENGINE_VERSION_MINOR 0
#define KIV_ENGINE_VERSION_PATCH 0

#ifdef __cplusplus
extern "C" {
#endif

enum kiv_engine_layout {
  /* nb blocks of nt threads (nt from 2 to 1024), np values each (nb and np
     0 or more): thread t of block b writes its k-th value to element
     b*nt*np + k*nt + t. */
  KIV_ENGINE_DIRECT = 0,
  /* `count` values in the sequence's order: element i holds the value at
     position offset + i. */
  KIV_ENGINE_SEQUENCE = 1
};

/* Uniform values in (0, 1], exponential ones ln(uniform) <= 0, standard
   normal ones by Box-Muller (in the sequence layout in pairs from the
   offset on, sine member first), in float or double; or the generator's
   combined output z itself, from 1 to 4294967087 (the uniform double is
   z times 1/4294967087 rounded), as uint32. */
enum kiv_engine_distribution {
  KIV_ENGINE_UNIFORM = 0,
  KIV_ENGINE_EXPONENTIAL = 1,
  KIV_ENGINE_NORMAL = 2,
  KIV_ENGINE_COMBINED = 3 /* element KIV_ENGINE_UINT32 only */
};

enum kiv_engine_element { KIV_ENGINE_FLOAT = 0, KIV_ENGINE_DOUBLE = 1, KIV_ENGINE_UINT32 = 2 };

enum kiv_engine_code {
  KIV_ENGINE_DONE = 0,
  KIV_ENGINE_BAD_PLAN = 1,      /* the plan asks for what the engine cannot do */
  KIV_ENGINE_OUT_OF_MEMORY = 2, /* no room on the device, in page-locked or in host memory */
  KIV_ENGINE_DEVICE = 3,        /* the device or its runtime failed; on the CPU build, also
                                   when no thread can start for the work ("cannot start a
                                   worker thread") */
  KIV_ENGINE_SETTING = 4,       /* a setting of the environment is malformed */
  KIV_ENGINE_INTERRUPTED = 5    /* stop_requested answered non-zero ("interrupted") or threw
                                   ("the stop callback threw") */
};

struct kiv_engine_plan {
  /* The start state's words, used as given, as kiv_gpu_mrg32k3a_init uses
     them: words below each component's modulus (4294967087 and
     4294944443), not all zero in either component, give MRG32k3a's values. */
  unsigned int seed1[3];
  unsigned int seed2[3];
  unsigned long long offset;
  int layout;       /* enum kiv_engine_layout */
  int distribution; /* enum kiv_engine_distribution */
  int element;      /* enum kiv_engine_element */
  int nb, nt, np;   /* the direct layout's shape */
  unsigned long long count; /* the sequence layout's values: offset + count - 1 at most 2^64 - 1 */
  /* Polled on the calling thread between pieces of the fill, when not null;
     a non-zero answer, or a C++ exception, ends the fill with
     KIV_ENGINE_INTERRUPTED (the exception goes no further). */
  int (*stop_requested)(void* context);
  void* stop_context;
};

#define KIV_ENGINE_TEXT_BYTES 512

struct kiv_engine_status {
  int code;                         /* enum kiv_engine_code */
  char text[KIV_ENGINE_TEXT_BYTES]; /* what failed, with the runtime's text; empty when done */
};

/* Fills `result` (host memory of the plan's values times the element's
   size) and returns the status's code. The result's contents are undefined
   unless the code is KIV_ENGINE_DONE. A null plan, and a null result for a
   plan of one value or more, are bad plans (a plan of no values is done
   whatever the result); with a null status nothing is filled and
   KIV_ENGINE_BAD_PLAN is returned. Under a limit on threads the CPU build
   fills on the threads that start. */
int kiv_engine_fill(const struct kiv_engine_plan* plan, void* result, struct kiv_engine_status* status);

/* Frees the memory that the engine keeps between fills. */
void kiv_engine_release(void);

struct kiv_engine_kept {
  size_t device_bytes; /* the kept device buffer */
  int ring_slots;      /* page-locked chunks of the ring */
};
struct kiv_engine_kept kiv_engine_kept_now(void);

/* What the engine is and runs on, for a report of a problem. */

/* The library's version, "MAJOR.MINOR.PATCH" (this header's is in the macros above). */
const char* kiv_engine_version(void);

/* The build: "CPU" (the project's stand-in for the CUDA runtime runs every
   kernel on the CPU's cores) or "CUDA" (the GPU). */
const char* kiv_engine_build(void);

/* Writes the GPU's name, compute capability and memory into `text` (at
   most `bytes` bytes with the closing null) and returns 1; without one (the
   CPU build, or no usable GPU) writes "none: " and why, and returns 0. */
int kiv_engine_device(char* text, size_t bytes);

/* The vector instruction set that the CPU build's kernels run on, as
   Highway names it ("AVX3", "AVX2", "SSE4", "NEON", ...): the best of this
   CPU's that the build holds. "none" for the CUDA build and when the CPU
   build runs its kernels one thread at a time (CPU_CUDA_LANES=0). */
const char* kiv_engine_lanes(void);

/* The CPU threads that make the values (the CPU build: CPU_CUDA_WORKERS or
   one per core the process may run on) or that copy them into host memory
   (the CUDA build); 0 when a setting of the CPU build is malformed, which
   refuses every fill. */
int kiv_engine_workers(void);

#ifdef __cplusplus
}
#endif

#endif
