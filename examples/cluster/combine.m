% The combining step of a job array: reads the part files that the tasks
% wrote, refuses every set of parts that would not give the one estimate of
% the whole job (naming the file and the field at fault), and otherwise
% sums the parts in index order and prints the estimate of pi with its
% standard error.
% Run as: octave-cli --norc --no-history combine.m <output folder>
% Refusals come under identifiers cluster:combine:<what>: noParts,
% unreadable, field, index, missing, disagree, overlap; octave-cli then exits
% with status 1.

1;

function refuse (what, template, varargin)
  error (["cluster:combine:" what], ["combine: " template], varargin{:});
endfunction

function yes = whole (x, low, high)
  yes = isnumeric (x) && isreal (x) && isscalar (x) && isfinite (x) && x == fix (x) && x >= low && x <= high;
endfunction

% One part file, checked alone: every field there and well formed.
function part = read_part (folder, name)
  try
    loaded = load (fullfile (folder, name));
  catch err
    refuse ("unreadable", "%s cannot be read: %s", name, err.message);
  end_try_catch
  if (! isfield (loaded, "part") || ! isstruct (loaded.part) || ! isscalar (loaded.part))
    refuse ("unreadable", "%s holds no part (a structure named part)", name);
  endif
  part = loaded.part;
  for field = {"kind", "tasks", "index", "seed1", "seed2", "points", "inside", "digest", "substream", "offset"}
    if (! isfield (part, field{1}))
      refuse ("field", "%s has no field %s", name, field{1});
    endif
  endfor
  if (! isfield (part, "format"))   % the parts of the first task.m have none
    part.format = 1;
  endif
  if (! isequal (part.format, 1))
    refuse ("field", "%s has format %s; this combine.m reads format 1", name, disp_value (part.format));
  endif
  if (! ischar (part.kind) || ! any (strcmp (part.kind, {"stream", "offsets"})))
    refuse ("field", "%s: kind must be \"stream\" or \"offsets\", got %s", name, disp_value (part.kind));
  endif
  if (! whole (part.tasks, 1, 2^53))
    refuse ("field", "%s: tasks (the array size) must be a whole number from 1 on, got %s", name,
            disp_value (part.tasks));
  endif
  if (! whole (part.index, 0, part.tasks - 1))
    refuse ("index", "%s: index must be a whole number from 0 to %d (the array size less 1), got %s", name,
            part.tasks - 1, disp_value (part.index));
  endif
  if (! strcmp (name, sprintf ("part-%d.txt", part.index)))
    refuse ("index", "%s holds the part of task %d; each task writes part-<its index>.txt", name, part.index);
  endif
  for field = {"seed1", "seed2"}
    seed = part.(field{1});
    if (! isnumeric (seed) || ! isreal (seed) || numel (seed) != 3 || any (! isfinite (seed(:))))
      refuse ("field", "%s: %s must be three numbers, got %s", name, field{1}, disp_value (seed));
    endif
  endfor
  if (! whole (part.points, 1, 2^53))
    refuse ("field", "%s: points must be a whole number from 1 on, got %s", name, disp_value (part.points));
  endif
  if (! whole (part.inside, 0, part.points))
    refuse ("field", "%s: inside must be a whole number from 0 to points (%d), got %s", name, part.points,
            disp_value (part.inside));
  endif
  if (! ischar (part.digest) || ! isrow (part.digest) || numel (part.digest) != 64
      || any (! ismember (part.digest, "0123456789abcdef")))
    refuse ("field", "%s: digest must be 64 hexadecimal digits (SHA-256), got %s", name, disp_value (part.digest));
  endif
  if (strcmp (part.kind, "stream") && ! whole (part.substream, 1, 2^51))
    refuse ("field", "%s: substream must be a whole number from 1 to 2^51, got %s", name, disp_value (part.substream));
  endif
  if (strcmp (part.kind, "offsets")
      && ! (isscalar (part.offset) && (isa (part.offset, "uint64") || whole (part.offset, 0, 2^53))))
    refuse ("field", "%s: offset must be a whole number from 0 on, got %s", name, disp_value (part.offset));
  endif
endfunction

function text = disp_value (x)
  if (ischar (x))
    text = ["\"" x "\""];
  elseif (isempty (x))
    text = "an empty value";
  elseif (isnumeric (x) || islogical (x))
    text = mat2str (x);
    if (islogical (x))
      text = [text " (logical)"];
    endif
  else
    text = ["a " class(x)];
  endif
endfunction

args = argv ();
folder = args{end};
files = dir (fullfile (folder, "part-*.txt"));
if (isempty (files))
  refuse ("noParts", "no part files in %s", folder);
endif
names = sort ({files.name});
parts = cellfun (@(name) read_part (folder, name), names, "UniformOutput", false);
indices = cellfun (@(p) p.index, parts);
[indices, order] = sort (indices);
parts = parts(order);
names = names(order);

% The set: one job, every task of it once, no two drawing the same values.
first = parts{1};
agree = {"tasks", "the array size"; "kind", "the kind of job"; "seed1", "seed1"; "seed2", "seed2";
         "points", "the points per task"; "format", "the format"};
for k = 2:numel (parts)
  for a = 1:rows (agree)
    if (! isequal (parts{k}.(agree{a, 1}), first.(agree{a, 1})))
      refuse ("disagree", "%s and %s disagree on %s (%s): they are not parts of one job", names{1}, names{k},
              agree{a, 2}, agree{a, 1});
    endif
  endfor
endfor
tasks = first.tasks;
missing = setdiff (0:tasks - 1, indices);
if (! isempty (missing))
  refuse ("missing", "parts missing for task indices %s (of %d); resubmit them with --array=%s",
          mat2str (missing), tasks, strjoin (arrayfun (@num2str, missing, "UniformOutput", false), ","));
endif
if (strcmp (first.kind, "stream"))
  substreams = cellfun (@(p) p.substream, parts);
  [sorted, at] = sort (substreams);
  same = find (diff (sorted) == 0, 1);
  if (! isempty (same))
    refuse ("overlap", "%s and %s draw from the same substream %d", names{at(same)}, names{at(same + 1)},
            sorted(same));
  endif
else
  % Task i draws the 2*points values from its offset on.
  offsets = cellfun (@(p) uint64 (p.offset), parts);
  [sorted, at] = sort (offsets);
  values = uint64 (2 * first.points);
  for k = 1:numel (sorted) - 1
    if (sorted(k) + values > sorted(k + 1))
      refuse ("overlap", "%s and %s draw overlapping values: offsets %d and %d, %d values each", names{at(k)},
              names{at(k + 1)}, sorted(k), sorted(k + 1), values);
    endif
  endfor
endif
digests = cellfun (@(p) p.digest, parts, "UniformOutput", false);
[sorted, at] = sort (digests);
same = find (strcmp (sorted(1:end - 1), sorted(2:end)), 1);
if (! isempty (same))
  refuse ("overlap", "%s and %s hold the digest of the same values", names{at(same)}, names{at(same + 1)});
endif

inside = 0;
points = 0;
for k = 1:numel (parts)   # in index order
  inside += parts{k}.inside;
  points += parts{k}.points;
endfor
p = inside / points;
printf ("pi = %.6f +- %.6f from %d points in %d tasks\n", 4 * p, 4 * sqrt (p * (1 - p) / points), points, tasks);
