1;
% combine_test.m <folder of the functions> <examples/cluster>
% The combining step without Slurm: the parts of a stream job and of an
% offsets job, written by task.m itself, combine into the estimate of their
% sums; every malformed set of parts is refused before anything is summed,
% under its identifier, naming the file and the field.

function run_tasks (cluster, functions, kind, folder, points, indices, tasks)
  for index = indices
    setenv ("SLURM_ARRAY_TASK_ID", num2str (index));
    command = sprintf ("octave-cli --norc --no-history %s %s %s %s '1 2 3' '4 5 6' %d %d > /dev/null",
                       fullfile (cluster, "task.m"), kind, functions, folder, points, tasks);
    [status, output] = system (command);
    assert (status == 0, "task %d: %s", index, output);
  endfor
  unsetenv ("SLURM_ARRAY_TASK_ID");
endfunction

function [printed, err] = combine (cluster, folder)
  printed = "";
  err = [];
  argv = @() {folder};   % what combine.m reads as its arguments
  try
    printed = evalc ("source (fullfile (cluster, 'combine.m'))");
  catch caught
    err = caught;
  end_try_catch
endfunction

function part = part_of (folder, index)
  part = load (fullfile (folder, sprintf ("part-%d.txt", index))).part;
endfunction

function write_part (folder, name, part)
  save ("-text", fullfile (folder, name), "part");
endfunction

function write_text (folder, name, text)
  fid = fopen (fullfile (folder, name), "w");
  fputs (fid, text);
  fclose (fid);
endfunction

function write_other (folder, name)
  other = 1;
  save ("-text", fullfile (folder, name), "other");
endfunction

function text = message_of (err)
  text = "";
  if (! isempty (err))
    text = err.message;
  endif
endfunction

function folder = copy_of (good)
  folder = tempname ();
  mkdir (folder);
  copyfile (fullfile (good, "part-*.txt"), folder);
endfunction

arguments = argv ();
[functions, cluster] = arguments{1:2};
work = tempname ();
mkdir (work);
unwind_protect
  jobs = struct ("kind", {"stream", "offsets"}, "folder", {fullfile(work, "stream"), fullfile(work, "offsets")});
  for j = 1:2
    run_tasks (cluster, functions, jobs(j).kind, jobs(j).folder, 16384, 0:3, 4);
    % The estimate is the parts' sums, and combine.m prints it as it always has.
    inside = sum (arrayfun (@(i) part_of (jobs(j).folder, i).inside, 0:3));
    p = inside / (4 * 16384);
    [printed, err] = combine (cluster, jobs(j).folder);
    assert (isempty (err), "combining the good %s parts failed: %s", jobs(j).kind, message_of (err));
    assert (strtrim (printed), sprintf ("pi = %.6f +- %.6f from %d points in %d tasks", 4 * p,
                                        4 * sqrt (p * (1 - p) / (4 * 16384)), 4 * 16384, 4));
  endfor
  stream = jobs(1).folder;
  offsets = jobs(2).folder;
  % A resubmitted offsets task with another number of points.
  other_points = fullfile (work, "other_points");
  run_tasks (cluster, functions, "offsets", other_points, 8192, 3, 4);

  % Each case: the good job, a change to a copy of its parts, what is refused.
  set = @(field, value) @(p) setfield (p, field, value);
  without = @(field) @(p) rmfield (p, field);
  p1 = part_of (stream, 1);
  o1 = part_of (offsets, 1);
  cases = {
    "no part files", stream, @(f) delete (fullfile (f, "part-*.txt")), "noParts", "no part files in";
    "a missing part", stream, @(f) delete (fullfile (f, "part-2.txt")), "missing", ...
        "parts missing for task indices 2 (of 4); resubmit them with --array=2";
    "two missing parts", offsets, @(f) delete (fullfile (f, "part-[13].txt")), "missing", ...
        "task indices [1 3] (of 4); resubmit them with --array=1,3";
    "a part that is not a file of Octave's", stream, @(f) write_text (f, "part-2.txt", "}{\n"), ...
        "unreadable", "part-2.txt cannot be read";
    "a file without a part", stream, @(f) write_other (f, "part-2.txt"), "unreadable", ...
        "part-2.txt holds no part";
    "no digest", stream, {2, without("digest")}, "field", "part-2.txt has no field digest";
    "no substream", stream, {2, without("substream")}, "field", "part-2.txt has no field substream";
    "inside below 0", stream, {2, set("inside", -5)}, "field", "part-2.txt: inside must be";
    "inside above points", stream, {2, set("inside", 200000)}, "field", "part-2.txt: inside must be";
    "inside a logical", stream, {2, set("inside", true)}, "field", "part-2.txt: inside must be";
    "inside a fraction", stream, {2, set("inside", 78743.5)}, "field", "part-2.txt: inside must be";
    "inside NaN", stream, {2, set("inside", NaN)}, "field", "part-2.txt: inside must be";
    "inside Inf", offsets, {2, set("inside", Inf)}, "field", "part-2.txt: inside must be";
    "inside empty", offsets, {2, set("inside", [])}, "field", "part-2.txt: inside must be";
    "points 0", stream, {0, set("points", 0)}, "field", "part-0.txt: points must be";
    "points negative", offsets, {0, set("points", -100000)}, "field", "part-0.txt: points must be";
    "points NaN", stream, {3, set("points", NaN)}, "field", "part-3.txt: points must be";
    "a fractional index", stream, {1, set("index", 1.5)}, "index", "part-1.txt: index must be";
    "an index past the array", stream, {3, set("index", 7), "part-7.txt"}, "index", "part-7.txt: index must be";
    "a fifth part made from part 3", stream, ...
        {3, @(p) setfield (setfield (setfield (setfield (p, "index", 7), "substream", 8), "inside", 1000), ...
                           "digest", repmat ("a", 1, 64)), "part-7.txt"}, "index", "part-7.txt: index must be";
    "a part filed under another index", stream, {3, set("substream", 9), "part-1.txt"}, "index", ...
        "part-1.txt holds the part of task 3";
    "another array size", stream, {2, set("tasks", 8)}, "disagree", "part-0.txt and part-2.txt disagree on the array size";
    "other seeds", offsets, {2, set("seed1", [1 2 4])}, "disagree", "disagree on seed1";
    "another kind", stream, {2, set("kind", "offsets")}, "disagree", "disagree on the kind of job";
    "another format", stream, {2, set("format", 2)}, "field", "part-2.txt has format 2";
    "the first format, given", stream, {2, set("format", 1)}, "", "";
    "an unknown kind", stream, {2, set("kind", "bogus")}, "field", "part-2.txt: kind must be";
    "a malformed digest", stream, {2, set("digest", "xyz")}, "field", "part-2.txt: digest must be";
    "two parts of one substream", stream, {2, set("substream", p1.substream)}, "overlap", ...
        "part-1.txt and part-2.txt draw from the same substream 2";
    "two parts of one digest", stream, {2, set("digest", p1.digest)}, "overlap", ...
        "part-1.txt and part-2.txt hold the digest of the same values";
    "overlapping offsets", offsets, {2, set("offset", o1.offset + 100)}, "overlap", ...
        "part-1.txt and part-2.txt draw overlapping values";
    "offsets that just touch", offsets, {2, set("offset", o1.offset + 2 * 16384)}, "", "";
    "an offset one value too close", offsets, {2, set("offset", o1.offset + 2 * 16384 - 1)}, "overlap", ...
        "draw overlapping values";
    "a negative offset", offsets, {2, set("offset", -1)}, "field", "part-2.txt: offset must be";
    "a fractional offset", offsets, {2, set("offset", 1.5)}, "field", "part-2.txt: offset must be";
    "a resubmission with other points", offsets, @(f) copyfile (fullfile (other_points, "part-3.txt"), f), ...
        "disagree", "disagree on the points per task";
    "an array size of 0", offsets, {2, set("tasks", 0)}, "field", "part-2.txt: tasks (the array size) must be";
  };
  wrong = {};
  for c = 1:rows (cases)
    [what, good, change, identifier, message] = cases{c, :};
    folder = copy_of (good);
    if (iscell (change))
      part = change{2} (part_of (folder, change{1}));
      name = sprintf ("part-%d.txt", change{1});
      if (numel (change) > 2)
        name = change{3};
      endif
      write_part (folder, name, part);
    else
      change (folder);
    endif
    [printed, err] = combine (cluster, folder);
    confirm_recursive_rmdir (false, "local");
    rmdir (folder, "s");
    if (isempty (identifier))
      if (! isempty (err))
        wrong{end + 1} = sprintf ("%s: refused: %s", what, err.message);
      endif
    elseif (isempty (err))
      wrong{end + 1} = sprintf ("%s: combined instead of refusing: %s", what, strtrim (printed));
    elseif (! strcmp (err.identifier, ["cluster:combine:" identifier]) || isempty (strfind (err.message, message)))
      wrong{end + 1} = sprintf ("%s: %s (%s); expected %s with '%s'", what, err.message, err.identifier,
                                identifier, message);
    endif
  endfor
  assert (isempty (wrong), "%d of %d cases went wrong:\n%s", numel (wrong), rows (cases), strjoin (wrong, "\n"));

  % Run as a script, a refusal ends octave-cli with status 1.
  folder = copy_of (stream);
  delete (fullfile (folder, "part-0.txt"));
  [status, output] = system (sprintf ("octave-cli --norc --no-history %s %s 2>&1", fullfile (cluster, "combine.m"), folder));
  assert (status == 1, "the script ended with status %d: %s", status, output);
  assert (! isempty (strfind (output, "combine: parts missing for task indices 0 (of 4)")), output);
  printf ("combine: the good jobs combined; %d cases, each refused or taken as it should be\n", rows (cases));
unwind_protect_cleanup
  confirm_recursive_rmdir (false, "local");
  rmdir (work, "s");
end_unwind_protect

