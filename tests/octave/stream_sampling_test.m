% Kiv_stream's randsample and datasample: each form against its documented
% rule recomputed from a copy of the stream's own draws (the weighted rule
% by a plain loop), the refusals at their edges, each leaving the stream as
% it was, and the frequencies of weighted samples against the weights.
% Run as: octave-cli --norc --no-history stream_sampling_test.m <folder of the front>
args = argv ();
addpath (args{1}, fileparts (mfilename ("fullpath")));

function t = copy_of (s)
  t = Kiv_stream ();
  t.State = s.State;
endfunction

function idx = weighted_rule (w, u)
  % The documented rule, one value at a time: the first i with w(i) > 0
  % and c(i) >= u * c(end), c the running sum of the weights in order.
  w = double (w(:));
  total = 0;
  for i = 1:numel (w)
    total += w(i);
  endfor
  idx = zeros (numel (u), 1);
  for j = 1:numel (u)
    v = u(j) * total;
    c = 0;
    for i = 1:numel (w)
      c += w(i);
      if (w(i) > 0 && c >= v)
        idx(j) = i;
        break;
      endif
    endfor
  endfor
endfunction

function idx = successive_rule (w, u)
  % Weights without replacement: one place after another by the weighted
  % rule from the weights left, the place taken then weighing 0.
  w = double (w(:));
  idx = zeros (numel (u), 1);
  for j = 1:numel (u)
    idx(j) = weighted_rule (w, u(j));
    w(idx(j)) = 0;
  endfor
endfunction

function idx = indices_rule (t, n, k, replace, w)
  % The indices a sample takes, drawn from the copy t as the help defines.
  if (k == 0)
    idx = zeros (0, 1);
  elseif (isempty (w) && ! replace)
    idx = randperm (t, n, k)';
  elseif (isempty (w))
    idx = randi (t, n, k, 1);
  elseif (replace)
    idx = weighted_rule (w, rand (t, k, 1));
  else
    idx = successive_rule (w, rand (t, k, 1));
  endif
endfunction

function check_refused (s, f, inputs, identifier, message)
  % f (s, inputs...) raises exactly this error and leaves s as it was.
  before = s.State;
  assert_refused (f, identifier, message, s, inputs{:});
  assert (s.State, before);
endfunction

m1 = 4294967087;

## randsample: each form, with the size the help gives it. A one-element
## numeric population is n; other one-element populations stay populations.
cases = {  % inputs after s, n, expected size
  {10, 4},                                   10, [4 1];
  {10, 10},                                  10, [10 1];
  {1, 1},                                    1, [1 1];
  {1, 0},                                    1, [0 1];
  {0, 0},                                    0, [0 1];
  {m1, 3},                                   m1, [3 1];
  {int8(9), 3},                              9, [3 1];
  {7, 7},                                    7, [7 1];
  {11:20, 5},                                10, [1 5];
  {(11:20)', 5},                             10, [5 1];
  {"abcdef", 6},                             6, [1 6];
  {{"a", "b", "c"}, 2},                      3, [1 2];
  {int16([5; 6; 7; 8]), 4},                  4, [4 1];
  {magic(4), 5},                             16, [5 1];
  {true, 1},                                 1, [1 1];
  {"x", 3, true},                            1, [3 1];
  {struct("a", {1, 2, 3}), 2},              3, [1 2];
  {zeros(1, 0), 0},                         0, [1 0];
  {10, 4, false},                            10, [4 1];
  {10, 4, true},                             10, [4 1];
  {10, 4, 1},                                10, [4 1];
  {10, 4, 0},                                10, [4 1];
  {10, 30, true},                            10, [30 1];
  {1, 5, true},                              1, [5 1];
  {0, 0, true},                              0, [0 1];
  {m1, 3, true},                             m1, [3 1];
  {11:20, 30, true},                         10, [1 30];
  {10, 20, true, []},                        10, [20 1];
  {6, 1000, true, [1 2 3 0 4 5]},            6, [1000 1];
  {300, 200, true, mod((1:300) * 7, 13)},    300, [200 1];   % a deeper search, zeros among the weights
  {(1:6) * 10, 50, true, [0 0 1 0 2 0]},     6, [1 50];
  {[3; 1; 4], 20, true, single([0.5 0.25 0.25])}, 3, [20 1];
  {4, 30, true, logical([1 0 1 1])},         4, [30 1];
  {4, 30, 1, int32([0 7 0 1])},              4, [30 1];
  {5, 0, true, [1 1 1 1 1]},                 5, [0 1];
  {1, 3, true, 2},                           1, [3 1];
  {2, 100, true, [0 4.9406564584124654e-324]}, 2, [100 1];  % u * total may round to 0
};
for c = 1:rows (cases)
  [inputs, n, shape] = cases{c, :};
  s = Kiv_stream ([1 2 3], [4 5 6], "Substream", c);
  s.Position = 3 * c;
  t = copy_of (s);
  replace = numel (inputs) >= 3 && inputs{3};
  w = [];
  if (numel (inputs) >= 4)
    w = inputs{4};
  endif
  idx = indices_rule (t, n, inputs{2}, replace, w);
  y = randsample (s, inputs{:});
  population = inputs{1};
  if (isnumeric (population) && isscalar (population))
    expected = reshape (idx, shape);
  else
    expected = reshape (population(idx), shape);
  endif
  assert (isequal (size (y), shape), sprintf ("randsample case %d", c));
  assert (isequal (y, expected) && strcmp (class (y), class (expected)), sprintf ("randsample case %d", c));
  assert (s.Position == t.Position, sprintf ("randsample case %d", c));
  assert (all (idx >= 1 & idx <= n));
  if (! replace)
    assert (numel (unique (idx)), numel (idx));
  endif
endfor
assert (randsample (Kiv_stream (), 1, 5, true), ones (5, 1));
# One value at a time (k = 1, and datasample without replacement), where
# u * c(end) rounds to 0 for u below 1/2: still never a zero weight.
tiny = [0 4.9406564584124654e-324];
assert (any (arrayfun (@(seed) rand (Kiv_stream (seed)), 1:8) < 0.5));   # the fixture holds
for seed = 1:8
  assert (randsample (Kiv_stream (seed), 2, 1, true, tiny), 2);
  assert (datasample (Kiv_stream (seed), 1:3, 2, "Replace", false, "Weights", [tiny 1]), [3 2]);
endfor
# Weights all 0 but one: always that one, wherever it is.
for at = [1 4 7]
  w = zeros (1, 7);
  w(at) = 0.25;
  assert (randsample (Kiv_stream (at), 7, 40, true, w), at * ones (40, 1));
endfor

## The weighted rule at a tie, on both sides: c(1) = u * c(end) exactly
## takes the first value, c(1) one step below it the second. u is the
## first uniform value from 1/2 up of a stream, so that u * 2^10 and
## 2^10 - u * 2^10 are exact.
s = Kiv_stream (11);
u = rand (copy_of (s), 1, 100);
at = find (u >= 0.5, 1);
s.Position = at - 1;
u = u(at);
for c = {u * 2^10, 1; u * 2^10 - eps(u * 2^10), 2}'
  [first, taken] = c{:};
  w = [first, 2^10 - first];
  assert (w(1) + w(2), 2^10);                    # the fixture holds
  assert (w(1) >= u * (w(1) + w(2)), taken == 1);   # c(1) against u * c(end)
  t = copy_of (s);
  assert (randsample (t, 2, 1, true, w), taken);
  assert (t.Position, s.Position + 1);
  assert (datasample (copy_of (s), [5 6], 1, "Weights", w), 4 + taken);
  # Among others (drawn together, not one by one), and without replacement.
  expected = weighted_rule (w, rand (copy_of (s), 3, 1));
  assert (expected(1), taken);
  assert (randsample (copy_of (s), 2, 3, true, w), expected);
  assert (datasample (copy_of (s), [5; 6], 2, "Weights", w, "Replace", false), 4 + [taken; 3 - taken]);
endfor

## datasample: each form, along the default dimension (the first whose
## size is not 1) or a given one, with idx; 'Replace' true unless given.
cases = {  % data, inputs after data, dim, replace, weights, expected size of y
  1:10,                   {4},                                   2, true, [], [1 4];
  (1:10)',                {4},                                   1, true, [], [4 1];
  reshape(1:12, 4, 3),   {6},                                   1, true, [], [6 3];
  reshape(1:12, 4, 3),   {2, 2},                                2, true, [], [4 2];
  reshape(1:12, 4, 3),   {5, 3},                                3, true, [], [4 3 5];
  reshape(1:6, 1, 1, 6), {3},                                   3, true, [], [1 1 3];
  7,                      {3},                                   1, true, [], [3 1];
  "abcdef",               {4, "Replace", false},                 2, false, [], [1 4];
  {1, "a", []},           {2, "replace", false},                 2, false, [], [1 2];
  int8(reshape(1:8, 2, 4)), {3, "WEIGHTS", [1 3]},             1, true, [1 3], [3 4];
  1:6,                    {4, "Weights", [1 0 2 0 3 4], "Replace", false}, 2, false, [1 0 2 0 3 4], [1 4];
  1:6,                    {3, "Weights", [1 0 2 0 3 4], "Replace", false}, 2, false, [1 0 2 0 3 4], [1 3];
  1:6,                    {0},                                   2, true, [], [1 0];
  1:6,                    {6, "Replace", false},                 2, false, [], [1 6];
  1:6,                    {6, "Replace", 0, "Weights", ones(1, 6)}, 2, false, ones(1, 6), [1 6];
  zeros(0, 3),           {0},                                   1, true, [], [0 3];
  1:4,                    {3, "Weights", []},                    2, true, [], [1 3];
  1:5,                    {4, "Replace", true, "Replace", false}, 2, false, [], [1 4];
  reshape(1:12, 3, 4),   {2, 2, "Weights", [0 1 0 1], "Replace", false}, 2, false, [0 1 0 1], [3 2];
  1:1,                    {4, 1, "Weights", 5},                  1, true, 5, [4 1];
};
for c = 1:rows (cases)
  [data, inputs, dim, replace, w, shape] = cases{c, :};
  s = Kiv_stream (c, "Substream", 2);
  s.Position = c;
  t = copy_of (s);
  idx = indices_rule (t, size (data, dim), inputs{1}, replace, w);
  [y, taken] = datasample (s, data, inputs{:});
  along = repmat ({":"}, 1, max (ndims (data), dim));
  along{dim} = idx;
  expected = data(along{:});
  assert (isequal (size (expected), shape), sprintf ("datasample case %d", c));
  assert (isequal (y, expected) && strcmp (class (y), class (data)), sprintf ("datasample case %d", c));
  assert (isequal (taken, idx) && iscolumn (taken) && isa (taken, "double"), sprintf ("datasample case %d", c));
  assert (s.Position == t.Position, sprintf ("datasample case %d", c));
endfor

## Refusals, each at its edge (the accepted side is in the tables above),
## with the stream left as it was.
s = Kiv_stream ([1 2 3], [4 5 6], "Substream", 3);
s.Position = 17;
k_text = "k, the number of values to sample, must be a whole number from 0 up, got ";
refusals = {  % inputs after s, identifier, message
  {5, 6},                          "sampleSize", "randsample: cannot take k = 6 values without replacement from 5";
  {5, 6, false},                   "sampleSize", "randsample: cannot take k = 6 values without replacement from 5";
  {"abc", 4},                      "sampleSize", "randsample: cannot take k = 4 values without replacement from 3";
  {0, 1},                          "sampleSize", "randsample: cannot take k = 1 values without replacement from 0";
  {0, 1, true},                    "sampleSize", "randsample: k = 1, but there is nothing to sample from (n = 0)";
  {[], 1, true},                   "sampleSize", "randsample: k = 1, but there is nothing to sample from (n = 0)";
  {5, -1},                         "sampleSize", ["randsample: " k_text "-1"];
  {5, 1.5},                        "sampleSize", ["randsample: " k_text "1.5"];
  {5, NaN, true},                  "sampleSize", ["randsample: " k_text "NaN"];
  {5, Inf, true},                  "sampleSize", ["randsample: " k_text "Inf"];
  {5, [1 2]},                      "sampleSize", ["randsample: " k_text "a 1-by-2 double"];
  {5, "a"},                        "sampleSize", ["randsample: " k_text "a 1-by-1 char"];
  {5, true},                       "sampleSize", ["randsample: " k_text "true"];
  {5, 2i},                         "sampleSize", ["randsample: " k_text "a 1-by-1 complex double"];
  {-1, 1},                         "population", "randsample: n must be a whole number from 0 to 4294967087, got -1";
  {2.5, 1},                        "population", "randsample: n must be a whole number from 0 to 4294967087, got 2.5";
  {NaN, 1},                        "population", "randsample: n must be a whole number from 0 to 4294967087, got NaN";
  {Inf, 1},                        "population", "randsample: n must be a whole number from 0 to 4294967087, got Inf";
  {m1 + 1, 1},                     "population", "randsample: n must be a whole number from 0 to 4294967087, got 4294967088";
  {m1 + 1, 1, true},               "population", "randsample: n must be a whole number from 0 to 4294967087, got 4294967088";
  {3 + 2i, 1},                     "population", "randsample: n must be a whole number from 0 to 4294967087, got a 1-by-1 complex double";
  {5, 2, 2},                       "replacement", "randsample: replacement must be true or false, got 2";
  {5, 2, -1},                      "replacement", "randsample: replacement must be true or false, got -1";
  {5, 2, "yes"},                   "replacement", "randsample: replacement must be true or false, got a 1-by-3 char";
  {5, 2, [true true]},             "replacement", "randsample: replacement must be true or false, got a 1-by-2 logical";
  {3, 2, false, [1 1 1]},          "weights", "randsample: weights need replacement: randsample (s, n, k, true, w)";
  {3, 2, [], [1 1 1]},             "replacement", "randsample: replacement must be true or false, got a 0-by-0 double";
  {3, 2, true, [1 NaN 1]},         "weights", "randsample: the weights must be finite, but weight 2 is NaN";
  {3, 2, true, [1 1 Inf]},         "weights", "randsample: the weights must be finite, but weight 3 is Inf";
  {3, 2, true, [1 1 -Inf]},        "weights", "randsample: the weights must be finite, but weight 3 is -Inf";
  {3, 2, true, [1 -1 1]},          "weights", "randsample: the weights must not be negative, but weight 2 is -1";
  {3, 2, true, [0 0 -realmin]},    "weights", "randsample: the weights must not be negative, but weight 3 is -2.2251e-308";
  {3, 2, true, [0 0 0]},           "weights", "randsample: the weights are all zero; at least one must be positive";
  {3, 0, true, [0 0 0]},           "weights", "randsample: the weights are all zero; at least one must be positive";
  {3, 2, true, [1 1]},             "weights", "randsample: expected a vector of 3 weights, one for each value to sample from, got 2 (1-by-2)";
  {3, 2, true, [1 1 1 1]},         "weights", "randsample: expected a vector of 3 weights, one for each value to sample from, got 4 (1-by-4)";
  {4, 2, true, ones(2)},           "weights", "randsample: expected a vector of 4 weights, one for each value to sample from, got 4 (2-by-2)";
  {"ab", 2, true, [1 1 1]},        "weights", "randsample: expected a vector of 2 weights, one for each value to sample from, got 3 (1-by-3)";
  {[], 0, true, 1},                "weights", "randsample: expected a vector of 0 weights, one for each value to sample from, got 1 (1-by-1)";
  {3, 2, true, [1 1i 1]},          "weights", "randsample: the weights must be real numbers, got a 1-by-3 complex double";
  {3, 2, true, "abc"},             "weights", "randsample: the weights must be real numbers, got a 1-by-3 char";
  {3, 2, true, {1, 1, 1}},         "weights", "randsample: the weights must be real numbers, got a 1-by-3 cell";
  {2, 2, true, [realmax realmax]}, "weights", "randsample: the weights' sum overflows a double; scale them down";
  {5},                             "nargin", ["randsample: expected randsample (s, n, k), randsample (s, population, k), " ...
                                              "randsample (s, ..., replacement) or randsample (s, ..., true, w)"];
};
for c = 1:rows (refusals)
  [inputs, identifier, message] = refusals{c, :};
  check_refused (s, @randsample, inputs, ["Kiv_stream:" identifier], message);
endfor
assert (rows (randsample (copy_of (s), 2, 2, true, [realmax / 2, realmax / 2])), 2);   # the sum's edge, taken

refusals = {  % inputs after s (data first), identifier, message
  {1:5, 6, "Replace", false},      "sampleSize", "datasample: cannot take k = 6 values without replacement from 5";
  {reshape(1:6, 3, 2), 4, "Replace", false}, "sampleSize", "datasample: cannot take k = 4 values without replacement from 3";
  {reshape(1:6, 3, 2), 3, 2, "Replace", false}, "sampleSize", "datasample: cannot take k = 3 values without replacement from 2";
  {1:5, 3, "Replace", false, "Weights", [1 0 1 0 0]}, "sampleSize", "datasample: cannot take k = 3 values without replacement from 2 of positive weight";
  {zeros(1, 0), 1},               "sampleSize", "datasample: k = 1, but there is nothing to sample from (n = 0)";
  {zeros(0, 3), 1},               "sampleSize", "datasample: k = 1, but there is nothing to sample from (n = 0)";
  {1:5, -1},                       "sampleSize", ["datasample: " k_text "-1"];
  {1:5, 0.5},                      "sampleSize", ["datasample: " k_text "0.5"];
  {1:5, [2 2]},                    "sampleSize", ["datasample: " k_text "a 1-by-2 double"];
  {1:5, 2, "Weights", ones(1, 4)}, "weights", "datasample: expected a vector of 5 weights, one for each value to sample from, got 4 (1-by-4)";
  {1:5, 2, "Weights", ones(1, 6)}, "weights", "datasample: expected a vector of 5 weights, one for each value to sample from, got 6 (1-by-6)";
  {ones(4, 3), 2, "Weights", ones(1, 3)}, "weights", "datasample: expected a vector of 4 weights, one for each value to sample from, got 3 (1-by-3)";
  {ones(4, 3), 2, 2, "Weights", ones(1, 4)}, "weights", "datasample: expected a vector of 3 weights, one for each value to sample from, got 4 (1-by-4)";
  {1:3, 2, "Weights", [1 NaN 1]},  "weights", "datasample: the weights must be finite, but weight 2 is NaN";
  {1:3, 2, "Weights", [1 -2 1], "Replace", false}, "weights", "datasample: the weights must not be negative, but weight 2 is -2";
  {1:3, 2, "Weights", [0 0 0]},    "weights", "datasample: the weights are all zero; at least one must be positive";
  {1:3, 2, "Replace", false, "Weights", [0 0 0]}, "weights", "datasample: the weights are all zero; at least one must be positive";
  {1:3, 2, 0},                     "dim", "datasample: dim must be a whole number from 1 up, got 0";
  {1:3, 2, 1.5},                   "dim", "datasample: dim must be a whole number from 1 up, got 1.5";
  {1:3, 2, -1},                    "dim", "datasample: dim must be a whole number from 1 up, got -1";
  {1:3, 2, NaN},                   "dim", "datasample: dim must be a whole number from 1 up, got NaN";
  {1:3, 2, [1 2]},                 "dim", "datasample: dim must be a whole number from 1 up, got a 1-by-2 double";
  {1:3, 2, "Replace", 2},          "replacement", "datasample: 'Replace' must be true or false, got 2";
  {1:3, 2, "Replace", "no"},       "replacement", "datasample: 'Replace' must be true or false, got a 1-by-2 char";
  {1:3, 2, "Replacement", true},   "nargin", "datasample: unknown option 'Replacement'; expected 'Replace' or 'Weights'";
  {1:3, 2, 1, 2, true},            "nargin", "datasample: unknown option 2; expected 'Replace' or 'Weights'";
  {1:3, 2, "Replace"},             "nargin", "datasample: options come in pairs: 'Replace', tf, 'Weights', w";
  {1:3, 2, 2, "Weights", [1 1 1], "Replace"}, "nargin", "datasample: options come in pairs: 'Replace', tf, 'Weights', w";
  {1:3},                           "nargin", ["datasample: expected datasample (s, data, k), datasample (s, data, k, dim) " ...
                                              "and the options 'Replace', tf and 'Weights', w"];
};
for c = 1:rows (refusals)
  [inputs, identifier, message] = refusals{c, :};
  check_refused (s, @datasample, inputs, ["Kiv_stream:" identifier], message);
endfor
assert (sort (datasample (copy_of (s), 1:5, 2, "Replace", false, "Weights", [1 0 1 0 0])), [1 3]);   # k at the count of positive weights

# A stream after the first input is refused too, as for the draws; and a
# draw that runs out of positions is refused whole, by the draw itself.
function err = refused_by_the_stream (s, f, inputs, identifier)
  % f (inputs...) raises an error under identifier, and s is as it was.
  before = s.State;
  try
    f (inputs{:});
    error ("accepted");
  catch err
    assert (err.identifier, identifier);
  end_try_catch
  assert (s.State, before);
endfunction

for c = {@randsample, {3, s, 2}, "randsample"; @datasample, {1:3, 2, s}, "datasample"}'
  [f, inputs, name] = c{:};
  err = refused_by_the_stream (s, f, inputs, "Kiv_stream:nargin");
  assert (regexp (err.message, ["the stream must be the first input: " name " \\(s, \\.\\.\\.\\)$"], "once") > 0);
endfor
s.Position = intmax ("uint64") - 2;
for inputs = {{s, 5, 4}, {s, 5, 4, true}, {s, 5, 4, true, ones(1, 5)}}
  refused_by_the_stream (s, @randsample, inputs{1}, "Kiv_stream:position");
endfor
refused_by_the_stream (s, @datasample, {s, 1:5, 3, "Replace", false, "Weights", 1:5}, "Kiv_stream:position");

## Frequencies against the weights: chi-square, each with a fixed seed; a
## rule that moves any value's chance by a few in a thousand fails, and a
## right one would fail by chance in fewer than one of 10^6 seeds.
function check_frequencies (counts, expected)
  keep = expected > 0;
  assert (all (counts(! keep) == 0));            # a zero weight is never taken
  chi2 = sum ((counts(keep) - expected(keep)) .^ 2 ./ expected(keep));
  p = gammainc (chi2 / 2, (nnz (keep) - 1) / 2, "upper");
  assert (p > 1e-6, "chi-square %g with %d degrees of freedom: p = %g", chi2, nnz (keep) - 1, p);
endfunction

w = [1 2 3 0 4 10];
k = 2e5;
y = randsample (Kiv_stream (101), 6, k, true, w);
check_frequencies (accumarray (y, 1, [6 1])', k * w / sum (w));
y = randsample (Kiv_stream (102), (1:6) * 10, k, true, w);
check_frequencies (accumarray (y(:) / 10, 1, [6 1])', k * w / sum (w));
data = [1:6; 11:16]';
[y, idx] = datasample (Kiv_stream (103), data, k, "Weights", w);
assert (y, data(idx, :));
check_frequencies (accumarray (idx, 1, [6 1])', k * w / sum (w));
# Without replacement: the ordered pairs of two draws from four places,
# pair (i, j) of chance w(i) / T * w(j) / (T - w(i)).
w = [1 2 3 4];
T = sum (w);
calls = 10000;
s = Kiv_stream (104);
counts = zeros (4);
for c = 1:calls
  [~, idx] = datasample (s, "abcd", 2, "Replace", false, "Weights", w);
  counts(idx(1), idx(2)) += 1;
endfor
expected = calls * (w' / T) .* (w ./ (T - w'));
expected(logical (eye (4))) = 0;
check_frequencies (counts(:)', expected(:)');
assert (s.Position, uint64 (2 * calls));
