% exit_cases (octave, load, unload): each way of ending a session that still
% holds streams, each in an Octave process of its own (`octave`, an
% octave-cli), must end it with status 0. `load` is the code that makes the
% class reachable (addpath or pkg load), `unload` the code that undoes it.
% Every case draws first: a draw puts a native method into the class, and
% the class lives as long as its last stream, which may be destroyed only
% after the interpreter is gone (held by the parallel package's own static
% object after its refusal of the stream).
function exit_cases (octave, load, unload)
  draw = "x = rand (Kiv_stream (1));";
  cases = {
    "a stream captured by a pararrayfun task", ...
    "pkg load parallel; g = Kiv_stream (42); try, pararrayfun (2, @(i) rand (g, 1, 2), 1:2, 'UniformOutput', false); catch, end";
    "a stream in a cell sent to parcellfun", ...
    "pkg load parallel; c = {Kiv_stream(1)}; try, parcellfun (2, @(s) rand (s, 1, 2), c, 'UniformOutput', false); catch, end";
    "a cell of streams captured by a parcellfun task", ...
    "pkg load parallel; c = {Kiv_stream(1)}; try, parcellfun (2, @(i) rand (c{i}, 1, 2), {1}, 'UniformOutput', false); catch, end";
    "streams in a global and a cell, then clear functions", ...
    "global G; G = Kiv_stream (1); c = {Kiv_stream(2)}; y = randn (G); z = randi (c{1}, 5); clear functions";
    "a live stream, the class's folder unloaded", ...
    ["s = Kiv_stream (1); y = rand (s); " unload];
    "streams in the workspace, each method run", ...
    "s = Kiv_stream (1); y = rand (s); y = randn (s); y = randi (s, 3); y = randperm (s, 3);";
    "a stream captured by a function handle", ...
    "s = Kiv_stream (1); f = @() rand (s); y = f (); global F; F = f;";
    "clear all", ...
    "global G; G = Kiv_stream (1); s = Kiv_stream (2); f = @() rand (s); y = f (); clear all";
    "exit (0) with live streams", ...
    "global G; G = Kiv_stream (1); s = Kiv_stream (2); y = rand (s); printf ('case done\\n'); exit (0)";
  };
  script = [tempname() ".m"];
  cleanup = onCleanup (@() unlink (script));
  failed = {};
  for k = 1:rows (cases)
    [name, code] = cases{k, :};
    fid = fopen (script, "w");
    fprintf (fid, "%s\n%s\n%s\nprintf ('case done\\n');\n", load, draw, code);
    fclose (fid);
    [status, output] = system (sprintf ('"%s" --norc --no-history "%s" 2>&1', octave, script));
    if (status != 0 || isempty (strfind (output, "case done")))
      failed{end + 1} = sprintf ("%s: status %d\n%s", name, status, output);
    endif
  endfor
  if (! isempty (failed))
    error ("exit_cases: %d of %d cases ended badly:\n%s", numel (failed), rows (cases), strjoin (failed, "\n"));
  endif
  printf ("%d ways of ending a session with live streams: all with status 0\n", rows (cases));
endfunction
