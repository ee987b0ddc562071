% Writes stream_draws.txt: for each case below, the code that makes a
% stream and draws Y from it, then the draw's digest and the stream's
% Position after it. The digests were recorded once and must never change:
% stored results rest on every value staying as it was.
% Run as: octave-cli --norc make_stream_draws.m <folder of a front> <output file>
args = argv ();
addpath (args{1}, fileparts (mfilename ("fullpath")));
cases = stream_draw_cases ();
fid = fopen (args{2}, "w");
fprintf (fid, "# case | digest of Y (class, size, bytes) | Position after, in hex\n");
for k = 1:numel (cases)
  [digest, position] = stream_draw_digest (cases{k});
  fprintf (fid, "%s | %s | %s\n", cases{k}, digest, position);
endfor
fclose (fid);
