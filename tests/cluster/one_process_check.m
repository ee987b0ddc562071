% What the tasks of the Slurm job arrays did, made again in one Octave
% process: each task's values (by their digest), its CPUs and worker pool,
% and both combined estimates; the offsets job's pieces together hold the
% values of one long call; and the combining step refuses altered parts.
% Run as: octave-cli --norc --no-history one_process_check.m <examples/cluster> <folder of the functions>
%         <output folder> <tasks> <CPUs a task> <points> <stream job's estimate> <offsets job's estimate>
args = argv ();
[examples, functions, output] = args{1:3};
tasks = str2double (args{4});
per_task = str2double (args{5});
points = str2double (args{6});
estimates = args(7:8);
addpath (functions);
digest = @(xy) hash ("sha256", char (typecast (xy(:), "uint8"))');
m = 16384;
n = 2 * points / m;

kinds = {"stream", "offsets"};
for k = 1:2
  inside = 0;
  pieces = [];
  for index = 0:tasks - 1
    part = load (fullfile (output, kinds{k}, sprintf ("part-%d.txt", index))).part;
    assert (part.index, index);
    assert (part.tasks, tasks);
    assert (part.cpus == per_task, "task %d ran on %d CPUs, not %d", index, part.cpus, per_task);
    assert (part.threads_after - part.threads_before == per_task - 1,
            "task %d: its worker pool is not as large as its %d CPUs", index, per_task);
    if (k == 1)
      xy = rand (Kiv_stream (part.seed1, part.seed2, "Substream", index + 1), points, 2);
    else
      piece = Kiv_uniform_double (m, n, part.seed1, part.seed2, uint64 (index) * m * n);
      pieces = [pieces; piece(:)];
      xy = reshape (piece, points, 2);
    endif
    assert (strcmp (part.digest, digest (xy)), "task %d drew other values than one process", index);
    inside += sum (sum (xy .^ 2, 2) <= 1);
  endfor
  p = inside / (points * tasks);
  expected = sprintf ("pi = %.6f +- %.6f from %d points in %d tasks", 4 * p, 4 * sqrt (p * (1 - p) / (points * tasks)),
                      points * tasks, tasks);
  assert (strtrim (estimates{k}), expected);
  printf ("%s job: %s (one process: %s)\n", kinds{k}, strtrim (estimates{k}), expected);
endfor
whole = Kiv_uniform_double (m, n * tasks, part.seed1, part.seed2, 0);
assert (sort (pieces), sort (whole(:)));
printf ("the offsets job's pieces hold the values of one long call\n");

% The combining step refuses the job's own parts altered to share a
% substream (not the index's) or a digest, or to differ in their seeds,
% naming the files (combine_test.m holds every refusal).
function expect_refusal (examples, folder, parts, change, expected)
  altered = [folder "_altered"];
  mkdir (altered);
  unwind_protect
    for k = 1:numel (parts)
      part = change (parts{k});
      save ("-text", fullfile (altered, sprintf ("part-%d.txt", part.index)), "part");
    endfor
    [status, output] = system (sprintf ("'%s' --norc --no-history '%s' '%s' 2>&1", fullfile (OCTAVE_HOME, "bin", "octave-cli"),
                                        fullfile (examples, "combine.m"), altered));
    assert (status != 0 && ! isempty (strfind (output, expected)), "expected '%s', got: %s", expected, output);
  unwind_protect_cleanup
    confirm_recursive_rmdir (false, "local");
    rmdir (altered, "s");
  end_unwind_protect
endfunction
folder = fullfile (output, "stream");
parts = arrayfun (@(i) load (fullfile (folder, sprintf ("part-%d.txt", i))).part, 0:tasks - 1, "UniformOutput", false);
same_substream = @(p) setfield (p, "substream", merge (p.index == 3, 1, p.substream));
expect_refusal (examples, folder, parts, same_substream,
                "part-3.txt: substream must be 4 (the stream job's part of index 3), got 1");
copy_digest = @(p) setfield (p, "digest", merge (p.index == 2, parts{2}.digest, p.digest));
expect_refusal (examples, folder, parts, copy_digest, "part-1.txt and part-2.txt hold the digest of the same values");
other_seeds = @(p) setfield (p, "seed1", merge (p.index == 3, [7 8 9], p.seed1));
expect_refusal (examples, folder, parts, other_seeds, "part-0.txt and part-3.txt disagree on seed1");
printf ("the combining step refuses shared substreams, shared digests and other seeds\n");
