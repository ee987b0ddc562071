% lookfor in a build folder (assert_lookfor.m).
% Run as: octave-cli --norc --no-history lookfor_test.m <folder of the front>
args = argv ();
addpath (args{1}, fileparts (mfilename ("fullpath")));
assert_lookfor ();
printf ("lookfor in %s: ok\n", args{1});
