% Every recorded draw of a stream, made again: the same case must give the
% same class, size and bytes, and leave the same Position, as when it was
% recorded (tests/data/stream_draws.txt, by tests/data/make_stream_draws.m).
% Run as: octave-cli --norc --no-history stream_values_test.m <folder of the front> <table>
args = argv ();
addpath (args{1}, fullfile (fileparts (mfilename ("fullpath")), "..", "data"));
lines = strsplit (fileread (args{2}), "\n");
checked = 0;
for k = 1:numel (lines)
  if (isempty (lines{k}) || lines{k}(1) == "#")
    continue;
  endif
  fields = strtrim (strsplit (lines{k}, " | "));
  [digest, position] = stream_draw_digest (fields{1});
  assert (strcmp (digest, fields{2}), "%s\n  gives %s\n  recorded %s", fields{1}, digest, fields{2});
  assert (strcmp (position, fields{3}), "%s\n  leaves Position %s, recorded %s", fields{1}, position, fields{3});
  checked += 1;
endfor
assert (checked > 0, "no cases in %s", args{2});
printf ("%d recorded draws made again\n", checked);
