// kiv_gpu_rng_info: what a report of a problem needs to say about the
// package, the engine the session holds, Octave and the settings.
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <octave/oct.h>
#include <octave/parse.h>

#include "kiv_engine.h"

extern char** environ;

namespace {

// The file of the engine that this session loaded: with several builds on
// a machine, the one that answers. (The loader names it by the run path of
// the file that loaded it first, the class's private native half's
// "$ORIGIN/../.." among them: the path is written without the "..".)
std::string engine_file() {
  Dl_info where;
  if (dladdr(reinterpret_cast<void*>(&kiv_engine_version), &where) == 0 || where.dli_fname == nullptr) {
    return "unknown";
  }
  return std::filesystem::path(where.dli_fname).lexically_normal().string();
}

// The stand-in's settings in the environment, as NAME=value.
Cell cpu_cuda_settings() {
  int count = 0;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "CPU_CUDA_", 9) == 0) ++count;
  }
  Cell settings(1, count);
  int k = 0;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "CPU_CUDA_", 9) == 0) settings(k++) = std::string(*entry);
  }
  return settings;
}

}  // namespace

DEFUN_DLD(kiv_gpu_rng_info, args, nargout,
          "-*- texinfo -*-\n"
          "@deftypefn  {} {} kiv_gpu_rng_info ()\n"
          "@deftypefnx {} {@var{info} =} kiv_gpu_rng_info ()\n"
          "What a report of a problem with kiv_gpu_rng needs: the package's version, the version and file of "
          "the generator engine that this session holds, Octave's version, the build (CPU or CUDA) and its GPU, "
          "the vector instruction set the CPU build's kernels use, the number of CPU workers and the "
          "@code{CPU_CUDA_*} settings of the environment.\n\n"
          "Without an output it prints them; with one it returns them in a struct with the fields "
          "@code{package}, @code{engine}, @code{engine_file}, @code{octave}, @code{build}, @code{gpu}, "
          "@code{lanes}, @code{workers} and @code{settings} (a cell of @qcode{\"NAME=value\"} texts).\n\n"
          "Include what it prints, and the smallest call that shows the problem, in a report "
          "(the README's \"Reporting problems\").\n"
          "@end deftypefn") {
  if (args.length() != 0) {
    error_with_id("kiv_gpu_rng_info:nargin", "kiv_gpu_rng_info: takes no inputs, got %d", args.length());
  }
  char gpu[KIV_ENGINE_TEXT_BYTES];
  kiv_engine_device(gpu, sizeof gpu);
  octave_scalar_map info;
  info.assign("package", std::to_string(KIV_ENGINE_VERSION_MAJOR) + "." + std::to_string(KIV_ENGINE_VERSION_MINOR) +
                             "." + std::to_string(KIV_ENGINE_VERSION_PATCH));
  info.assign("engine", kiv_engine_version());
  info.assign("engine_file", engine_file());
  info.assign("octave", octave::feval("OCTAVE_VERSION", octave_value_list(), 1)(0));
  info.assign("build", kiv_engine_build());
  info.assign("gpu", std::string(gpu));
  info.assign("lanes", kiv_engine_lanes());
  info.assign("workers", static_cast<double>(kiv_engine_workers()));
  const Cell settings = cpu_cuda_settings();
  info.assign("settings", settings);
  if (nargout > 0) return ovl(info);

  std::string listed;
  for (octave_idx_type k = 0; k < settings.numel(); ++k) listed += (k ? " " : "") + settings(k).string_value();
  const bool cpu = std::strcmp(kiv_engine_build(), "CPU") == 0;
  octave_stdout << "kiv_gpu_rng " << info.getfield("package").string_value() << "\n"
                << "engine: " << kiv_engine_version() << ", " << engine_file() << "\n"
                << "Octave: " << info.getfield("octave").string_value() << "\n"
                << "build: " << kiv_engine_build()
                << (cpu ? " (the stand-in for the CUDA runtime: every kernel on the CPU's cores)" : " (the GPU)")
                << "\n"
                << "GPU: " << gpu << "\n"
                << "vector instructions: " << kiv_engine_lanes() << "\n"
                << "workers: " << kiv_engine_workers() << (cpu ? " (make the values)" : " (copy the values)") << "\n"
                << "CPU_CUDA_* settings: " << (listed.empty() ? std::string("none") : listed) << "\n";
  return ovl();
}
