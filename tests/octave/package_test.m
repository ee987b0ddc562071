% Installs the Octave package into a temporary prefix, loads it, calls all
% four functions and the stream class from the installed copy, unloads and
% uninstalls it.
% Run as: octave-cli --norc --no-history package_test.m <package tarball> <empty folder>
args = argv ();
[tarball, prefix] = args{1:2};
functions = {"Kiv_uniform_double", "Kiv_normal_double", "Kiv_uniform_single", "Kiv_normal_single", ...
             "Kiv_stream", "Kiv_stream_native"};
classes = {"double", "double", "single", "single"};
pkg ("prefix", fullfile (prefix, "share"), fullfile (prefix, "lib"));
pkg ("local_list", fullfile (prefix, "octave_packages"));
pkg ("install", tarball);
installed = @() any (strcmp (cellfun (@(p) p.name, pkg ("list"), "uniformoutput", false), "kiv_gpu_rng"));
assert (installed ());
assert (! any (cellfun (@(f) exist (f), functions)), "the functions are there before pkg load");

pkg load kiv_gpu_rng
for k = 1:4
  where = which (functions{k});
  assert (strncmp (where, prefix, numel (prefix)) && ! isempty (regexp (where, '\.oct$')), where);
  Y = feval (functions{k}, 128, 256, [12345 12345 12345], [12345 12345 12345], 0);
  assert (class (Y), classes{k});
  assert (size (Y), [128 256]);
  assert (! isempty (strfind (get_help_text (functions{k}), [functions{k} " (m, n, seed1, seed2, offset)"])));
endfor
Y = Kiv_uniform_double (128, 128, [12345 12345 12345], [12345 12345 12345], 0);
assert (Y(1), 545508589 * hex2num ("3DF000000D10000B"));  # the published first output
assert (strncmp (which ("Kiv_stream_native"), prefix, numel (prefix)));
% The report names the package's version and the engine beside the functions,
% whose SONAME changes with the major version alone.
info = kiv_gpu_rng_info ();
assert (info.package, pkg ("describe", "kiv_gpu_rng"){1}.version);
soname = ["libkiv_gpu_rng_engine.so." strtok(info.package, ".")];
assert (info.engine_file, fullfile (fileparts (which ("Kiv_uniform_double")), soname));
% One engine per process: the package's engine has the CMake build's SONAME,
% which its modules record, and it is installed under that name.
[status, dynamic] = system (["readelf -d '" which("Kiv_uniform_double") "'"]);
assert (status == 0 && ! isempty (strfind (dynamic, ["(NEEDED)             Shared library: [" soname "]"])), dynamic);
engine = fullfile (fileparts (which ("Kiv_uniform_double")), soname);
[status, dynamic] = system (["readelf -d '" engine "'"]);
assert (status == 0 && ! isempty (strfind (dynamic, ["(SONAME)             Library soname: [" soname "]"])), dynamic);
s = Kiv_stream ();
assert (rand (s, 1, 3), Y(1:3));   # the first positions, in order
assert (size (randn (s, 1000, 1000)), [1000 1000]);
assert (! isempty (strfind (evalc ("help Kiv_stream"), "Substream")));
% The stream's draws are the native methods, in the class's folder beside the engine.
compiled = fileparts (which ("Kiv_stream_native"));
methods_found = dir (fullfile (compiled, "@Kiv_stream", "*.oct"));
assert (sort ({methods_found.name}), {"rand.oct", "randi.oct", "randn.oct", "randperm.oct"});
assert (! isempty (strfind (evalc ("help Kiv_stream.randi"), "Uniform random integers of a Kiv_stream")));
assert (numel (unique (randperm (s, 20, 5))), 5);
% The sampling methods, written over the draws, with their private functions.
assert (numel (unique (randsample (s, 20, 5))), 5);
[y, idx] = datasample (s, 11:20, 3, "Weights", 1:10);
assert (y, 10 + idx');
assert (! isempty (strfind (evalc ("help Kiv_stream.datasample"), "A random sample of data from a Kiv_stream")));
% A stream lives on across pkg unload and pkg load, its State readable.
state = s.State;
pkg unload kiv_gpu_rng
pkg load kiv_gpu_rng
assert (s.State, state);
clear s
try
  Kiv_uniform_double (100, 100, [1 2 3], [4 5 6], 0);
  error ("the size rule was not applied");
catch err
  assert (err.identifier, "Kiv_uniform_double:multiple");
end_try_catch

% Its version, its citation and its news, as a user asks for them.
info = pkg ("list", "kiv_gpu_rng");
version = info{1}.version;
assert (! isempty (strfind (get_help_text ("Kiv_uniform_double"), ["kiv_gpu_rng " version ","])));
cited = evalc ("citation kiv_gpu_rng");
% The year is the release's (DESCRIPTION's Date, from CITATION.cff), not the build's.
year = info{1}.date(1:4);
assert (! isempty (strfind (cited, ["Version " version ", " year "."])), cited);
assert (! isempty (strfind (cited, ["year = {" year "}"])), cited);
assert (! isempty (strfind (cited, "47(1), 159-164")), cited);
assert (! isempty (strfind (cited, "50(6), 1073-1075")), cited);
news_text = evalc ("news kiv_gpu_rng");
assert (! isempty (strfind (news_text, ["changes for kiv_gpu_rng " version])), news_text);

pkg unload kiv_gpu_rng
assert (! any (cellfun (@(f) exist (f), functions)), "the functions are still there after pkg unload");
pkg ("uninstall", "kiv_gpu_rng");
assert (! installed ());
printf ("the package installs, loads, runs, unloads and uninstalls\n");
