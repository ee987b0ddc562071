% The combining step of a job array: reads the part files that the tasks
% wrote, refuses to combine an incomplete or inconsistent set (naming the
% task indices), and otherwise sums the parts in index order and prints the
% estimate of pi with its standard error.
% Run as: octave-cli --norc --no-history combine.m <output folder>
args = argv ();
folder = args{1};
files = dir (fullfile (folder, "part-*.txt"));
if (isempty (files))
  error ("cluster:combine", "combine: no part files in %s", folder);
endif
parts = cell (1, numel (files));
for k = 1:numel (files)
  parts{k} = load (fullfile (folder, files(k).name)).part;
endfor
[~, order] = sort (cellfun (@(p) p.index, parts));
parts = parts(order);
indices = cellfun (@(p) p.index, parts);
tasks = parts{1}.tasks;
missing = setdiff (0:tasks - 1, indices);
if (any (cellfun (@(p) p.tasks, parts) != tasks))
  error ("cluster:combine", "combine: the parts disagree on the array size");
endif
if (! isempty (missing))
  error ("cluster:combine", "combine: parts missing for task indices %s (of %d); resubmit them with --array=%s",
         mat2str (missing), tasks, strjoin (arrayfun (@num2str, missing, "UniformOutput", false), ","));
endif
function shared (parts, field, what)
  values = cellfun (@(p) p.(field), parts, "UniformOutput", false);
  for a = 1:numel (parts)
    for b = a + 1:numel (parts)
      if (isequal (values{a}, values{b}))
        error ("cluster:combine", "combine: tasks %d and %d share %s", parts{a}.index, parts{b}.index, what);
      endif
    endfor
  endfor
endfunction
if (strcmp (parts{1}.kind, "stream"))
  shared (parts, "substream", "a substream");
else
  shared (parts, "offset", "an offset");
endif
shared (parts, "digest", "the digest of their values");
for k = 2:numel (parts)
  if (! isequal ([parts{k}.seed1 parts{k}.seed2], [parts{1}.seed1 parts{1}.seed2]))
    error ("cluster:combine", "combine: task %d has other seeds than task %d", parts{k}.index, parts{1}.index);
  endif
endfor

inside = 0;
points = 0;
for k = 1:numel (parts)   # in index order
  inside += parts{k}.inside;
  points += parts{k}.points;
endfor
p = inside / points;
printf ("pi = %.6f +- %.6f from %d points in %d tasks\n", 4 * p, 4 * sqrt (p * (1 - p) / points), points, tasks);
