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

% Every part of the folder through change (part).
function rewrite_parts (folder, change)
  for file = dir (fullfile (folder, "part-*.txt"))'
    write_part (folder, file.name, change (load (fullfile (folder, file.name)).part));
  endfor
endfunction

% Part `index` alone, of an array of `tasks`, where it draws what its index draws.
function lone_part (folder, index, tasks)
  part = load (fullfile (folder, sprintf ("part-%d.txt", index))).part;
  delete (fullfile (folder, "part-*.txt"));
  part.tasks = tasks;
  write_part (folder, sprintf ("part-%d.txt", index), part);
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
        "parts missing for 1 of 4 task indices: 2; resubmit them with --array=2";
    "two missing parts", offsets, @(f) delete (fullfile (f, "part-[13].txt")), "missing", ...
        "parts missing for 2 of 4 task indices: 1,3; resubmit them with --array=1,3";
    "two missing parts in a row", offsets, @(f) delete (fullfile (f, "part-[12].txt")), "missing", ...
        "parts missing for 2 of 4 task indices: 1-2; resubmit them with --array=1-2";
    "the first part missing", stream, @(f) delete (fullfile (f, "part-0.txt")), "missing", ...
        "parts missing for 1 of 4 task indices: 0; resubmit them with --array=0";
    "the last part missing", stream, @(f) delete (fullfile (f, "part-3.txt")), "missing", ...
        "parts missing for 1 of 4 task indices: 3; resubmit them with --array=3";
    "a lone part of the largest array", stream, @(f) lone_part (f, 0, 2^31 - 1), "missing", ...
        ["parts missing for 2147483646 of 2147483647 task indices: 1-2147483646; " ...
         "resubmit them with --array=1-2147483646"];
    "a lone part inside the largest array", offsets, @(f) lone_part (f, 3, 2^31 - 1), "missing", ...
        "parts missing for 2147483646 of 2147483647 task indices: 0-2,4-2147483646; resubmit";
    "a job of one task", stream, @(f) lone_part (f, 0, 1), "", "";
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
    % The bounds of inside (0 to points) and points (1 to 2^53), each side.
    "inside 0", stream, {2, set("inside", 0)}, "", "";
    "inside -1", stream, {2, set("inside", -1)}, "field", ...
        "part-2.txt: inside must be a whole number (a double) from 0 to points (16384), got -1";
    "inside equal to points", stream, {2, set("inside", 16384)}, "", "";
    "inside one above points", stream, {2, set("inside", 16385)}, "field", ...
        "part-2.txt: inside must be a whole number (a double) from 0 to points (16384), got 16385";
    "points 1", stream, {2, @(p) setfield (setfield (p, "points", 1), "inside", 1)}, "disagree", ...
        "disagree on the points per task";
    "points 2^53", stream, {2, set("points", 2^53)}, "disagree", "disagree on the points per task";
    "points 2^53 + 2", stream, {2, set("points", 2^53 + 2)}, "field", ...
        "part-2.txt: points must be a whole number (a double) from 1 to 2^53, got ";
    "a fractional index", stream, {1, set("index", 1.5)}, "index", "part-1.txt: index must be";
    "an index past the array", stream, {3, set("index", 7), "part-7.txt"}, "index", "part-7.txt: index must be";
    "a fifth part made from part 3", stream, ...
        {3, @(p) setfield (setfield (setfield (setfield (p, "index", 7), "substream", 8), "inside", 1000), ...
                           "digest", repmat ("a", 1, 64)), "part-7.txt"}, "index", "part-7.txt: index must be";
    "a part filed under another index", stream, {3, set("substream", 9), "part-1.txt"}, "index", ...
        "part-1.txt holds the part of task 3";
    "another array size", stream, {2, set("tasks", 8)}, "disagree", "part-0.txt and part-2.txt disagree on the array size";
    "other seeds", offsets, {2, set("seed1", [1 2 4])}, "disagree", "disagree on seed1";
    "another kind", stream, {2, @(p) setfield (setfield (setfield (p, "kind", "offsets"), "substream", 0), ...
                                                "offset", uint64 (2 * 2 * 16384))}, "disagree", ...
        "disagree on the kind of job";
    "another format", stream, {2, set("format", 2)}, "field", "part-2.txt has format 2";
    "the first format, given", stream, {2, set("format", 1)}, "", "";
    "an unknown kind", stream, {2, set("kind", "bogus")}, "field", "part-2.txt: kind must be";
    "a malformed digest", stream, {2, set("digest", "xyz")}, "field", "part-2.txt: digest must be";
    "two parts of one substream", stream, {2, set("substream", p1.substream)}, "position", ...
        "part-2.txt: substream must be 3 (the stream job's part of index 2), got 2";
    "two parts of one digest", stream, {2, set("digest", p1.digest)}, "overlap", ...
        "part-1.txt and part-2.txt hold the digest of the same values";
    "overlapping offsets", offsets, {2, set("offset", o1.offset + 100)}, "position", ...
        "part-2.txt: offset must be 65536 (the offsets job's part of index 2), got 32868 (uint64)";
    "offsets that just touch", offsets, {2, set("offset", o1.offset + 2 * 16384)}, "", "";
    "an offset one value too close", offsets, {2, set("offset", o1.offset + 2 * 16384 - 1)}, "position", ...
        "part-2.txt: offset must be 65536";
    "a negative offset", offsets, {2, set("offset", -1)}, "position", "part-2.txt: offset must be 65536";
    "a fractional offset", offsets, {2, set("offset", 1.5)}, "position", "part-2.txt: offset must be 65536";
    "a resubmission with other points", offsets, @(f) copyfile (fullfile (other_points, "part-3.txt"), f), ...
        "disagree", "disagree on the points per task";
    "an array size of 0", offsets, {2, set("tasks", 0)}, "field", "part-2.txt: tasks (the array size) must be";
    "an array size of 2^31", stream, {2, set("tasks", 2^31)}, "field", ...
        "part-2.txt: tasks (the array size) must be a whole number (a double) from 1 to 2^31 - 1, got 2147483648";
    "an array size of 2^31 - 1", stream, {2, set("tasks", 2^31 - 1)}, "disagree", ...
        "part-0.txt and part-2.txt disagree on the array size";
    "an index of -1", stream, {0, set("index", -1)}, "index", "part-0.txt: index must be";
    "an index equal to the array size", stream, {3, set("index", 4), "part-4.txt"}, "index", ...
        "part-4.txt: index must be a whole number (a double) from 0 to 3 (the array size less 1), got 4";
    % Where a part's values come from is its index's.
    "part 3 with substream 9", stream, {3, set("substream", 9)}, "position", ...
        "part-3.txt: substream must be 4 (the stream job's part of index 3), got 9";
    "a substream one below the index's", stream, {3, set("substream", 3)}, "position", ...
        "part-3.txt: substream must be 4";
    "a substream one above the index's", stream, {3, set("substream", 5)}, "position", ...
        "part-3.txt: substream must be 4";
    "a substream of class int32", stream, {3, set("substream", int32 (4))}, "position", ...
        "part-3.txt: substream must be 4 (the stream job's part of index 3), got 4 (int32)";
    "a stream part with an offset", stream, {3, set("offset", 1)}, "position", ...
        "part-3.txt: offset must be 0 (the stream job's part of index 3), got 1";
    "a stream part with a uint64 offset of 0", stream, {3, set("offset", uint64 (0))}, "", "";
    "an offsets part with a substream", offsets, {2, set("substream", 1)}, "position", ...
        "part-2.txt: substream must be 0 (the offsets job's part of index 2), got 1";
    "an offset one past the index's", offsets, {2, set("offset", o1.offset + 2 * 16384 + 1)}, "position", ...
        "part-2.txt: offset must be 65536 (the offsets job's part of index 2), got 65537 (uint64)";
    "the index's offset as a double", offsets, {2, set("offset", 65536)}, "", "";
    "an offset 2^64 - 11", offsets, {2, set("offset", intmax ("uint64") - 10)}, "position", ...
        "got 18446744073709551605 (uint64)";
    "an offset 2^64 - 1", offsets, {3, set("offset", intmax ("uint64"))}, "position", ...
        "part-3.txt: offset must be 98304 (the offsets job's part of index 3), got 18446744073709551615 (uint64)";
    "the index's offset with bit 63 set", offsets, {2, set("offset", bitshift (uint64 (1), 63) + 65536)}, ...
        "position", "got 9223372036854841344 (uint64)";
    "offsets that reach 2^63 exactly", offsets, @(f) rewrite_parts (f, @(p) setfield (setfield (setfield (p, ...
        "tasks", 512), "points", 2^53), "offset", uint64 (p.index) * uint64 (2^54))), "missing", ...
        "parts missing for 508 of 512 task indices: 4-511";
    "offsets that pass 2^63", offsets, @(f) rewrite_parts (f, @(p) setfield (setfield (setfield (p, ...
        "tasks", 513), "points", 2^53), "offset", uint64 (p.index) * uint64 (2^54))), "position", ...
        "part-0.txt: 513 tasks of 18014398509481984 values each pass offset 2^63";
  };
  % Each count of another class than double, for each of the four fields.
  values = struct ("inside", p1.inside, "points", p1.points, "tasks", p1.tasks, "index", 2);
  classes = {"int32", "int8", "single", "logical"};
  for field = {"inside", "points", "tasks", "index"}
    for c = classes
      value = cast (values.(field{1}), c{1});
      if (strcmp (c{1}, "logical"))
        value = true;
      endif
      [what, label] = deal ("field", field{1});
      if (strcmp (field{1}, "index"))
        what = "index";
      elseif (strcmp (field{1}, "tasks"))
        label = "tasks (the array size)";
      endif
      cases(end + 1, :) = {sprintf("%s of class %s", field{1}, c{1}), stream, {2, set(field{1}, value)}, what, ...
                           sprintf("part-2.txt: %s must be a whole number (a double)", label)};
    endfor
  endfor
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
  assert (! isempty (strfind (output, "combine: parts missing for 1 of 4 task indices: 0;")), output);
  % A lone part of the largest array is refused at once: its time, for the record.
  folder = copy_of (stream);
  lone_part (folder, 0, 2^31 - 1);
  tic;
  [~, err] = combine (cluster, folder);
  printf ("combine: a lone part of an array of 2^31 - 1 refused in %.3f s\n", toc);
  assert (strcmp (err.identifier, "cluster:combine:missing"), err.message);
  printf ("combine: the good jobs combined; %d cases, each refused or taken as it should be\n", rows (cases));
unwind_protect_cleanup
  confirm_recursive_rmdir (false, "local");
  rmdir (work, "s");
end_unwind_protect

