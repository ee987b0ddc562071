% One task of a job array: its part of a Monte Carlo estimate of pi, from
% values that no other task draws. Task i (SLURM_ARRAY_TASK_ID, 0-based) of
% an array of W takes substream i + 1 of a Kiv_stream made from the job's
% seeds ("stream"), or the offset i*s of the five-argument functions
% ("offsets"); either way its values depend on i alone, not on the node, the
% CPUs or the order the tasks run in. It writes part-<i>.txt into the output
% folder: the array size, its index, its substream or offset, the seeds, its
% partial sums and a digest of the values it drew.
% Run as: octave-cli --norc --no-history task.m <stream|offsets> <functions> <output folder>
%         <seed1 as "a b c"> <seed2> <points> <array size>
% <functions> is "installed" for the package installed with pkg install, or
% a folder that holds the functions (a build's octave/ folder). The output
% folder is made if it is missing. The array size is the whole job's, also
% when failed indices are resubmitted alone.
args = argv ();
[kind, functions, output] = args{1:3};
seed1 = str2num (args{4});
seed2 = str2num (args{5});
points = str2double (args{6});
if (strcmp (functions, "installed"))
  pkg load kiv_gpu_rng
elseif (isfolder (functions))
  addpath (functions);
else
  error ("cluster:task", "task.m: the functions must be \"installed\" or a folder that holds them, got %s", functions);
endif
if (! isfolder (output))
  [made, why] = mkdir (output);
  if (! made && ! isfolder (output))   % the tasks start together: another may have made it meanwhile
    error ("cluster:task", "task.m: cannot make the output folder %s: %s", output, why);
  endif
endif
index = str2double (getenv ("SLURM_ARRAY_TASK_ID"));
tasks = str2double (args{7});
if (isnan (index))
  error ("cluster:task", "task.m: run it as a task of a Slurm job array (SLURM_ARRAY_TASK_ID is not set)");
endif
if (! (tasks > index))
  error ("cluster:task", "task %d: the array size must exceed the index, got %s", index, args{7});
endif
if (strcmp (getenv ("KIV_FAIL_INDEX"), num2str (index)))   # to rehearse a failed task
  error ("cluster:task", "task %d: made to fail by KIV_FAIL_INDEX", index);
endif

threads = @() str2double (regexp (fileread ("/proc/self/status"), 'Threads:\s*(\d+)', "tokens", "once"){1});
part.threads_before = threads ();
if (strcmp (kind, "stream"))
  s = Kiv_stream (seed1, seed2, "Substream", index + 1);
  xy = rand (s, points, 2);
  part.substream = index + 1;
  part.offset = 0;
else
  % The README's offset recipe: s = m*n values a call, task i at offset i*s.
  m = 16384;
  n = 2 * points / m;
  offset = uint64 (index) * m * n;
  xy = reshape (Kiv_uniform_double (m, n, seed1, seed2, offset), points, 2);
  part.substream = 0;
  part.offset = offset;
endif
part.threads_after = threads ();
part.functions = which ("Kiv_uniform_double");   % which build made the values
part.cpus = nproc ();
part.kind = kind;
part.tasks = tasks;
part.index = index;
part.seed1 = seed1;
part.seed2 = seed2;
part.points = points;
part.inside = sum (sum (xy .^ 2, 2) <= 1);
part.digest = hash ("sha256", char (typecast (xy(:), "uint8"))');
save ("-text", fullfile (output, sprintf ("part-%d.txt", index)), "part");
printf ("task %d of %d: %d of %d points inside, %d CPUs, digest %s\n", index, tasks, part.inside, points,
        part.cpus, part.digest(1:16));
