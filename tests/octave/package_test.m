% Installs the Octave package into a temporary prefix, loads it, calls all
% four functions and the stream class from the installed copy, unloads and
% uninstalls it.
% Run as: octave-cli --norc --no-history package_test.m <package tarball> <empty folder> <octave-cli>
args = argv ();
[tarball, prefix, octave] = args{1:3};
addpath (fileparts (mfilename ("fullpath")));
functions = {"Kiv_uniform_double", "Kiv_normal_double", "Kiv_uniform_single", "Kiv_normal_single", ...
             "Kiv_stream"};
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
assert (! exist ("Kiv_stream_native"), "the class's native half is seen outside the class");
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
compiled = fileparts (which ("Kiv_uniform_double"));
methods_found = dir (fullfile (compiled, "@Kiv_stream", "*.oct"));
assert (sort ({methods_found.name}), {"rand.oct", "randi.oct", "randn.oct", "randperm.oct"});
assert (isfile (fullfile (compiled, "@Kiv_stream", "private", "Kiv_stream_native.oct")));
assert (! isempty (strfind (evalc ("help Kiv_stream.randi"), "Uniform random integers of a Kiv_stream")));
assert (numel (unique (randperm (s, 20, 5))), 5);
% The sampling methods, written over the draws, with their private functions.
assert (numel (unique (randsample (s, 20, 5))), 5);
[y, idx] = datasample (s, 11:20, 3, "Weights", 1:10);
assert (y, 10 + idx');
assert (! isempty (strfind (evalc ("help Kiv_stream.datasample"), "A random sample of data from a Kiv_stream")));
assert_lookfor ();
% A stream lives on across pkg unload and pkg load, its State readable.
state = s.State;
pkg unload kiv_gpu_rng
% ... and works in full while the package is unloaded: the methods were
% loaded with the package, the native half is the class's own.
t = Kiv_stream ();
assert (rand (t, 1, 3), Y(1:3));
assert ([size(randn (t, 2, 3)), size(randi (t, 9, 1, 4)), size(randperm (t, 5))], [2 3 1 4 1 5]);
t.Position = 1;
assert (rand (t), Y(2));
t.State = state;
assert (t.State, state);
reset (t, 42);
assert (! isempty (strfind (evalc ("disp (t)"), "Position: 0")));
clear t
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

% A fresh session shows each method's help at once: Octave 9 and newer show
% it only for a loaded method, and the package's PKG_ADD loads them all,
% every method that has a help source (a method added there and not to
% PKG_ADD fails here).
load_package = sprintf ("pkg ('local_list', '%s'); pkg load kiv_gpu_rng;", fullfile (prefix, "octave_packages"));
help_source = fullfile (fileparts (mfilename ("fullpath")), "..", "..", "front", "help");
help_files = dir (fullfile (help_source, "stream_*.txt"));
methods_helped = regexprep ({help_files.name}, '^stream_(.*)\.txt$', '$1');
assert (all (ismember ({"rand", "randn", "randi", "randperm", "randsample", "datasample"}, methods_helped)));
for method = methods_helped
  source = strsplit (fileread (fullfile (help_source, ["stream_" method{1} ".txt"])), "\n");
  [status, text] = system (sprintf ('"%s" --norc --no-history --eval "%s help Kiv_stream.%s" 2>&1', octave, load_package,
                                    method{1}));
  assert (status == 0 && ! isempty (strfind (text, strtrim (source{1}))), "help Kiv_stream.%s in a fresh session:\n%s",
          method{1}, text);
endfor

% A malformed setting does not stop the package from loading: the draws
% report it.
[status, text] = system (sprintf ('CPU_CUDA_WORKERS=abc "%s" --norc --no-history --eval "%s %s" 2>&1', octave,
                                  load_package, "try, rand (Kiv_stream ()); catch err, disp (err.identifier); end"));
assert (status == 0 && ! isempty (strfind (text, "Kiv_stream:setting")), "with CPU_CUDA_WORKERS=abc:\n%s", text);

% Sessions that end with streams alive, each in a process of its own.
exit_cases (octave, load_package, "pkg unload kiv_gpu_rng;");

pkg unload kiv_gpu_rng
assert (! any (cellfun (@(f) exist (f), functions)), "the functions are still there after pkg unload");
pkg ("uninstall", "kiv_gpu_rng");
assert (! installed ());
printf ("the package installs, loads, runs, unloads and uninstalls\n");
