% Computes the value cases and refusals of every function with the front in
% one folder, and saves them for fronts_agree_test.m to compare.
% Run as: octave-cli --norc --no-history front_cases.m <folder of the functions> <output file>
args = argv ();
addpath (args{1});
functions = {"Kiv_uniform_double", "Kiv_normal_double", "Kiv_uniform_single", "Kiv_normal_single"};
s1 = [12345 12345 12345];
s2 = [1 2 3];
sizes = [128 128; 16384 3; 0 5];
offsets = {0, 2^40 + 3, 2^63};
refused = {
  {128, 128, s1, s2};
  {128, 128, s1, s2, 0, 1};
  {100, 100, s1, s2, 0};
  {NaN, 128, s1, s2, 0};
  {[128 1], 128, s1, s2, 0};
  {"a", 128, s1, s2, 0};
  {true, 16384, s1, s2, 0};
  {65536, 65536, s1, s2, 0};
  {128, 128, [1 2], s2, 0};
  {128, 128, {1, 2, 3}, s2, 0};
  {128, 128, [1 2 3] + 1i, s2, 0};
  {128, 128, sparse([1 2 3]), s2, 0};
  {128, 128, [1 NaN 3], s2, 0};
  {128, 128, [0 0 0], s2, 0};
  {128, 128, s1, [4294944443 0 0], 0};
  {128, 128, s1, s2, -1};
  {128, 128, s1, s2, [7 1]};
  {128, 128, s1, s2, 2^64};
  {128, 128, s1, s2, int8(-3)};
};
values = {};
identifiers = {};
messages = {};
for f = 1:numel (functions)
  for k = 1:rows (sizes)
    for o = 1:numel (offsets)
      values{end + 1} = feval (functions{f}, sizes(k, 1), sizes(k, 2), s1, s2, offsets{o});
    endfor
  endfor
  for k = 1:numel (refused)
    try
      feval (functions{f}, refused{k}{:});
      identifiers{end + 1} = "returned";
      messages{end + 1} = "";
    catch err
      identifiers{end + 1} = err.identifier;
      messages{end + 1} = err.message;
    end_try_catch
  endfor
  try
    [a, b] = feval (functions{f}, 128, 128, s1, s2, 0);
  catch err
    identifiers{end + 1} = err.identifier;
    messages{end + 1} = err.message;
  end_try_catch
endfor
where = cellfun (@(f) which (f), functions, "uniformoutput", false);
save ("-binary", args{2}, "values", "identifiers", "messages", "where");
