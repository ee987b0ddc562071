// What the paired benchmark and the digest tool reach of one build of the
// library: plain C functions, so that two builds loaded into one process
// (each a shared object with only these symbols) never meet.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Launch shapes: the direct layout in blocks of `threads` threads with
// values / (blocks threads) values each; the staged layout in `blocks`
// blocks of values / blocks values (threads 1).
struct kiv_build_fill {
  int distribution;  // 0 uniform, 1 exponential, 2 normal
  int doubles;       // 1 double, 0 float
  int blocks;
  int threads;       // 1: the staged layout
  long long values;
};

typedef void (*kiv_build_seed_function)(unsigned long long offset);
typedef int (*kiv_build_launch_function)(const struct kiv_build_fill* fill, void* out);
typedef void* (*kiv_build_alloc_function)(long long bytes);
typedef void (*kiv_build_free_function)(void* p);
typedef void (*kiv_build_memset_function)(void* p, long long bytes);
typedef void (*kiv_build_download_function)(void* to, const void* from, long long bytes);
typedef void (*kiv_build_workers_function)(int workers);
typedef void (*kiv_build_targets_function)(long long targets);

void kiv_build_seed(unsigned long long offset);
// 0 when the launch ran; -1 for a shape that does not divide the values.
int kiv_build_launch(const struct kiv_build_fill* fill, void* out);
void* kiv_build_alloc(long long bytes);
void kiv_build_free(void* p);
void kiv_build_memset(void* p, long long bytes);
void kiv_build_download(void* to, const void* from, long long bytes);
// 0: one worker per core.
void kiv_build_workers(int workers);
// Highway's target mask for the lane kernels; 0 restores every target.
void kiv_build_targets(long long targets);

#ifdef __cplusplus
}
#endif
