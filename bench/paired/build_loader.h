// Loads builds of the library, each a shared object of build_shim.h's
// functions, side by side into one process.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "build_shim.h"

struct kiv_build {
  std::string name;
  kiv_build_seed_function seed;
  kiv_build_launch_function launch;
  kiv_build_alloc_function alloc;
  kiv_build_free_function free;
  kiv_build_memset_function memset;
  kiv_build_download_function download;
  kiv_build_workers_function workers;
  kiv_build_targets_function targets;
};

template <typename F>
F kiv_build_symbol(void* library, const char* name, const std::string& path) {
  void* p = dlsym(library, name);
  if (p == nullptr) throw std::runtime_error(path + " has no " + name);
  return reinterpret_cast<F>(p);
}

// Local symbols, looked up in the object first: the builds' copies of the
// library and of the stand-in stay apart.
inline kiv_build kiv_load_build(const std::string& name, const std::string& path) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
  if (library == nullptr) throw std::runtime_error(dlerror());
  return {name,
          kiv_build_symbol<kiv_build_seed_function>(library, "kiv_build_seed", path),
          kiv_build_symbol<kiv_build_launch_function>(library, "kiv_build_launch", path),
          kiv_build_symbol<kiv_build_alloc_function>(library, "kiv_build_alloc", path),
          kiv_build_symbol<kiv_build_free_function>(library, "kiv_build_free", path),
          kiv_build_symbol<kiv_build_memset_function>(library, "kiv_build_memset", path),
          kiv_build_symbol<kiv_build_download_function>(library, "kiv_build_download", path),
          kiv_build_symbol<kiv_build_workers_function>(library, "kiv_build_workers", path),
          kiv_build_symbol<kiv_build_targets_function>(library, "kiv_build_targets", path)};
}
