% The recipe "one substream per task", run for real: worker processes of
% Octave's parallel package each make their own stream from the seeds and
% draw from the substream of their task; the pieces equal the same draws
% made one after another in this process, whichever worker ran which task.
% Run as: octave-cli --norc --no-history stream_parallel_test.m <folder of the front>
args = argv ();
addpath (args{1});
pkg load parallel
seed1 = [1 2 3];
seed2 = [4 5 6];
tasks = 7;
W = 3;
task = @(i) [rand(Kiv_stream (seed1, seed2, "Substream", i), 1, 1000), ...
             randi(Kiv_stream (seed1, seed2, "Substream", i), [-9 9], 1, 50)];
pieces = pararrayfun (W, task, 1:tasks, "UniformOutput", false);

s = Kiv_stream (seed1, seed2);
for i = 1:tasks
  s.Substream = i;
  expected = rand (s, 1, 1000);
  s.Substream = i;
  expected = [expected, randi(s, [-9 9], 1, 50)];
  assert (pieces{i}, expected);
endfor
assert (! isequal (pieces{1}, pieces{2}));
printf ("%d tasks on %d worker processes drew their substreams: ok\n", tasks, W);
