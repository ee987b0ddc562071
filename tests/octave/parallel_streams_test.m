% The help's recipe for parallel workers, run for real: worker processes of
% Octave's parallel package (forked from a process whose stand-in is already
% running) make their pieces, and together the pieces hold exactly the
% values of one long call.
% Run as: octave-cli --norc --no-history parallel_streams_test.m <folder of the functions>
args = argv ();
addpath (args{1});
pkg load parallel
s1 = [12345 12345 12345];
s2 = [1 2 3];
m = 128; n = 128; s = m * n;
W = 3; calls = 2;
whole = Kiv_uniform_double (m, n * W * calls, s1, s2, 0);   # positions 0 .. W*calls*s - 1

# Worker k's calls j = 0 .. calls-1, at offsets (j*W + k)*s, one column each.
piece = @(j, k) Kiv_uniform_double (m, n, s1, s2, uint64 (j * W + k) * s)(:);
worker = @(k) cell2mat (arrayfun (@(j) piece (j, k), 0:calls - 1, "UniformOutput", false));
pieces = pararrayfun (W, @(k) worker (k)(:), 0:W - 1, "UniformOutput", false);
pieces = vertcat (pieces{:});
assert (numel (pieces), numel (whole));
assert (sort (pieces), sort (whole(:)));   # the same multiset of values
printf ("%d worker processes made the pieces of one sequence\n", W);
