% The MEX files and the .oct functions, each in an Octave process of its own
% with only its own folder on the path, return the same values bit for bit
% and refuse the same calls with the same identifiers and messages.
% Run as: octave-cli --norc --no-history fronts_agree_test.m <octave-cli> <MEX folder> <.oct folder>
args = argv ();
[octave, mex_folder, oct_folder] = args{1:3};
cases = fullfile (fileparts (mfilename ("fullpath")), "front_cases.m");
results = {};
for folder = {mex_folder, oct_folder}
  file = [tempname() ".bin"];
  [status, output] = system (sprintf ("%s --norc --no-history %s %s %s", octave, cases, folder{1}, file));
  assert (status, 0, output);
  results{end + 1} = load (file);
  delete (file);
endfor
[mex, oct] = results{:};
assert (all (cellfun (@(w) ! isempty (regexp (w, '\.mex$')), mex.where)), strjoin (mex.where, ", "));
assert (all (cellfun (@(w) ! isempty (regexp (w, '\.oct$')), oct.where)), strjoin (oct.where, ", "));
assert (numel (mex.values), numel (oct.values));
for k = 1:numel (mex.values)
  assert (class (oct.values{k}), class (mex.values{k}));
  assert (isequal (size (oct.values{k}), size (mex.values{k})));
  assert (isequal (typecast (oct.values{k}(:), "uint8"), typecast (mex.values{k}(:), "uint8")),
          sprintf ("value case %d differs between the fronts", k));
endfor
assert (! any (strcmp (mex.identifiers, "returned")), "a refused call returned");
assert (all (cellfun (@(id) ! isempty (regexp (id, '^Kiv_\w+:\w+$')), mex.identifiers)), strjoin (mex.identifiers, ", "));
assert (oct.identifiers, mex.identifiers);
assert (oct.messages, mex.messages);
printf ("the MEX and .oct fronts agree on %d values and %d refusals\n", numel (mex.values), numel (mex.identifiers));
