% The combining step of a job array: reads the part files that the tasks
% wrote, refuses every set of parts that would not give the one estimate of
% the whole job (naming the file and the field at fault), and otherwise
% sums the parts in index order and prints the estimate of pi with its
% standard error.
% Run as: octave-cli --norc --no-history combine.m <output folder>
% Refusals come under identifiers cluster:combine:<what>: noParts,
% unreadable, field, index, position, missing, disagree, overlap; octave-cli
% then exits with status 1.

1;

function refuse (what, template, varargin)
  error (["cluster:combine:" what], ["combine: " template], varargin{:});
endfunction

function yes = whole (x, low, high)
  yes = isnumeric (x) && isreal (x) && isscalar (x) && isfinite (x) && x == fix (x) && x >= low && x <= high;
endfunction

% The counts are doubles, as task.m writes them: an integer class would
% round or saturate the sums, and compare equal to the doubles of the others.
function check_count (what, name, part, field, label, low, high, bounds)
  x = part.(field);
  if (! isa (x, "double") || ! whole (x, low, high))
    refuse (what, "%s: %s must be a whole number (a double) from %s, got %s", name, label, bounds, disp_value (x));
  endif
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
  check_count ("field", name, part, "tasks", "tasks (the array size)", 1, 2^31 - 1, "1 to 2^31 - 1");
  check_count ("index", name, part, "index", "index", 0, part.tasks - 1,
               sprintf ("0 to %d (the array size less 1)", part.tasks - 1));
  if (! strcmp (name, sprintf ("part-%d.txt", part.index)))
    refuse ("index", "%s holds the part of task %d; each task writes part-<its index>.txt", name, part.index);
  endif
  for field = {"seed1", "seed2"}
    seed = part.(field{1});
    if (! isnumeric (seed) || ! isreal (seed) || numel (seed) != 3 || any (! isfinite (seed(:))))
      refuse ("field", "%s: %s must be three numbers, got %s", name, field{1}, disp_value (seed));
    endif
  endfor
  check_count ("field", name, part, "points", "points", 1, 2^53, "1 to 2^53");
  check_count ("field", name, part, "inside", "inside", 0, part.points, sprintf ("0 to points (%d)", part.points));
  if (! ischar (part.digest) || ! isrow (part.digest) || numel (part.digest) != 64
      || any (! ismember (part.digest, "0123456789abcdef")))
    refuse ("field", "%s: digest must be 64 hexadecimal digits (SHA-256), got %s", name, disp_value (part.digest));
  endif
  check_position (name, part);
endfunction

% Where a task's values come from is its index's alone (task.m): substream
% index + 1 of a stream job, or the offset index x 2 x points of the
% five-argument functions, whose offsets stay below 2^63 (they ignore bit 63,
% so that 2^63 + k would draw what k draws). Distinct indices then draw
% distinct values, with no sum that could saturate.
function check_position (name, part)
  if (strcmp (part.kind, "stream"))
    substream = part.index + 1;
    offset = uint64 (0);
  else
    substream = 0;
    values = uint64 (2 * part.points);
    if (uint64 (part.tasks) * values > bitshift (uint64 (1), 63))   % exact: uint64 products saturate
      refuse ("position", "%s: %d tasks of %u values each pass offset 2^63, whose bit the functions ignore", name,
              part.tasks, values);
    endif
    offset = uint64 (part.index) * values;
  endif
  if (! isa (part.substream, "double") || ! isequal (part.substream, substream))
    refuse ("position", "%s: substream must be %d (the %s job's part of index %d), got %s", name, substream,
            part.kind, part.index, disp_value (part.substream));
  endif
  % uint64 as task.m writes it, or a double below 2^53 (exact either way).
  given = part.offset;
  if (! (isa (given, "uint64") || (isa (given, "double") && whole (given, 0, 2^53))) || ! isscalar (given)
      || uint64 (given) != offset)
    refuse ("position", "%s: offset must be %u (the %s job's part of index %d), got %s", name, offset, part.kind,
            part.index, disp_value (given));
  endif
endfunction

% "a, b-c, ...": the whole numbers from low to high that are not in `present`
% (sorted), in ranges, in memory proportional to the numbers present.
function [count, ranges] = absent (present, low, high)
  starts = [low, present + 1];
  ends = [present - 1, high];
  gaps = find (starts <= ends);
  count = sum (ends(gaps) - starts(gaps) + 1);
  pieces = cell (1, numel (gaps));
  for k = 1:numel (gaps)
    pieces{k} = sprintf ("%d", starts(gaps(k)));
    if (ends(gaps(k)) > starts(gaps(k)))
      pieces{k} = sprintf ("%d-%d", starts(gaps(k)), ends(gaps(k)));
    endif
  endfor
  ranges = strjoin (pieces, ",");
endfunction

function text = disp_value (x)
  if (ischar (x))
    text = ["\"" x "\""];
  elseif (isempty (x))
    text = "an empty value";
  elseif (isinteger (x) && isscalar (x))   % mat2str would round a 64-bit one through a double
    formats = {"%d (%s)", "%u (%s)"};
    text = sprintf (formats{1 + (x >= 0)}, x, class (x));
  elseif (isnumeric (x) || islogical (x))
    text = mat2str (x);
    if (! isa (x, "double"))
      text = [text " (" class(x) ")"];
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
[count, ranges] = absent (indices, 0, tasks - 1);
if (count > 0)
  refuse ("missing", "parts missing for %d of %d task indices: %s; resubmit them with --array=%s", count, tasks,
          ranges, ranges);
endif
% Distinct indices draw distinct substreams or offsets (check_position).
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
