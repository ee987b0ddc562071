% The ways of ending a session with live streams (exit_cases.m), each in an
% Octave process of its own, with a build folder's class.
% Run as: octave-cli --norc --no-history exits_test.m <octave-cli> <folder of the front>
args = argv ();
[octave, folder] = args{1:2};
addpath (fileparts (mfilename ("fullpath")));
exit_cases (octave, sprintf ("addpath ('%s');", folder), sprintf ("rmpath ('%s');", folder));
