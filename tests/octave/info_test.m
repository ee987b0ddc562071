% kiv_gpu_rng_info reports the session's engine and settings: run with
% CPU_CUDA_WORKERS=3 and CPU_CUDA_LANES=0 set.
% Run as: octave-cli --norc --no-history info_test.m <folder of the .oct functions> <version> <engine file>
args = argv ();
[folder, version, engine] = args{1:3};
addpath (folder);
info = kiv_gpu_rng_info ();
assert (fieldnames (info)', {"package", "engine", "engine_file", "octave", "build", "gpu", "lanes", "workers", ...
                             "settings"});
assert (info.package, version);
assert (info.engine, version);
assert (canonicalize_file_name (info.engine_file), canonicalize_file_name (engine));
assert (info.octave, OCTAVE_VERSION);
assert (info.build, "CPU");
assert (strncmp (info.gpu, "none: ", 6), info.gpu);
assert (info.lanes, "none");   % CPU_CUDA_LANES=0: one thread at a time
assert (info.workers, 3);
assert (sort (info.settings), {"CPU_CUDA_LANES=0", "CPU_CUDA_WORKERS=3"});
% Printed without an output: one line each, the settings among them.
printed = evalc ("kiv_gpu_rng_info ()");
assert (strncmp (printed, ["kiv_gpu_rng " version "\n"], numel (version) + 13), printed);
for line = {"\nvector instructions: none\n", "\nworkers: 3 ", "\nbuild: CPU ", ["\nOctave: " OCTAVE_VERSION "\n"]}
  assert (! isempty (strfind (printed, line{1})), printed);
endfor
assert (! isempty (regexp (printed, '\nCPU_CUDA_\* settings: CPU_CUDA_(LANES=0 CPU_CUDA_WORKERS=3|WORKERS=3 CPU_CUDA_LANES=0)\n', "once")), printed);
try
  kiv_gpu_rng_info (1);
  error ("an input was taken");
catch err
  assert (err.identifier, "kiv_gpu_rng_info:nargin");
end_try_catch
