% Run once, with the build of commit 60fbe51 on the path (States of version 1):
%   cd tests/data && octave-cli make_stream_states_v1.m <folder of that build's Kiv_stream>
addpath (argv (){1});
cases = {{[1 2 3], [4 5 6], 1, 1, 0}, {[12345 12345 12345], [12345 12345 12345], 1, 1, 5}, ...
         {[4294967086 0 0], [0 0 4294944442], uint64(2)^63, 2^51, intmax("uint64") - 10}, ...
         {[7 8 9], [10 11 12], 3, 5, uint64(2)^63 - 2}, {[1 0 0], [1 0 0], 17, 1, uint64(2)^63}, ...
         {[314159 265358 979323], [846264 338327 950288], 1000, 123456, 1000000}};
fid = fopen ("stream_states_v1.txt", "w");
fprintf (fid, "# Version-1 States (10 words) written by kiv_gpu_rng 1.0.0 before States carried a check word,\n");
fprintf (fid, "# in hexadecimal, with the first values that a stream restored from each draws: rand (t, 1, 4) as the bit\n");
fprintf (fid, "# patterns of the doubles, then randi (t, [-5 5], 1, 3). Written by tests/data/make_stream_states_v1.m.\n");
for k = 1:numel (cases)
  c = cases{k};
  s = Kiv_stream (c{1}, c{2}, "StreamIndex", c{3}, "Substream", c{4});
  s.Position = c{5};
  state = s.State;
  assert (numel (state), 10);
  t = Kiv_stream (); t.State = state;
  u = rand (t, 1, 4); i = randi (t, [-5 5], 1, 3);
  fprintf (fid, "%s |", sprintf (" %016x", state));
  fprintf (fid, " %016x", typecast (u, "uint64"));
  fprintf (fid, " |%s\n", sprintf (" %d", i));
end
fclose (fid);
