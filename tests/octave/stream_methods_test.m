% Kiv_stream's randperm against a plain computation of its rule from the
% stream's positions, its display, one seed and reset (s, seed), and what
% remains of a stream once Octave has cleared the class's functions.
% Run as: octave-cli --norc --no-history stream_methods_test.m <folder of the front>
args = argv ();
addpath (args{1}, fileparts (mfilename ("fullpath")));
m1 = 4294967087;
scale = hex2num ("3DF000000D10000B");  # the double nearest to 1/m1

function [p, used] = randperm_rule (z, n, k)
  % The documented rule, step by step, from the combined outputs z of the
  % positions from the draw's first on: a = 1:n; for i = 1 to k, the next
  % accepted r = z - 1 for the width w = n - i + 1 gives j = i + mod (r, w);
  % a(i) and a(j) swap. For large n, only the touched entries are kept.
  m1 = 4294967087;
  dense = n <= 2^16;
  if (dense)
    a = 1:n;
  else
    keys = values = zeros (1, 0);   # the entries moved so far
    a = zeros (1, k);
  endif
  used = 0;
  for i = 1:k
    w = n - i + 1;
    do
      used += 1;
      r = z(used) - 1;
    until (r < floor (m1 / w) * w)
    j = i + mod (r, w);
    if (dense)
      a([i j]) = a([j i]);
    else
      at = [i j];                   # a(i) and a(j) before the swap
      for e = 1:2
        found = find (keys == at(e), 1);
        if (! isempty (found))
          at(e) = values(found);
        endif
      endfor
      swapped = [j at(1); i at(2)];   # the new a(j) and a(i)
      for e = 1:2
        found = find (keys == swapped(e, 1), 1);
        if (isempty (found))
          found = numel (keys) + 1;
        endif
        keys(found) = swapped(e, 1);
        values(found) = swapped(e, 2);
      endfor
      a(i) = at(2);
    endif
  endfor
  p = a(1:k);
endfunction

function z = outputs_of (s, count)
  % The combined outputs of a stream's next positions, from a copy of it:
  % its uniform doubles are z / m1 rounded once, so z comes back exactly.
  t = Kiv_stream ();
  t.State = s.State;
  z = round (rand (t, 1, count) / hex2num ("3DF000000D10000B"));
endfunction

## randperm: the rule, on both sides of where only the touched entries are
## kept (n = 4 k + 1024), with many rejections (w just over 2^31), at the
## widest n, and over more positions than one piece of draws (2^20).
cases = {  % n, k, substream, position
  10, 10, 1, 0;
  1, 1, 1, 0;
  1028, 1, 2, 5;
  1029, 1, 2, 5;
  1000, 300, 3, 0;
  2^31 + 1, 40, 1, 0;
  m1, 30, 4, 2^40;
  1e9, 10, 1, 0;
  3000, 3000, 5, 0;
  2^31 + 7, 3000, 6, 0;
};
for c = 1:rows (cases)
  [n, k, substream, position] = cases{c, :};
  s = Kiv_stream ([1 2 3], [4 5 6], "Substream", substream);
  s.Position = position;
  z = outputs_of (s, 3 * k + 100);
  [expected, used] = randperm_rule (z, n, k);
  p = randperm (s, n, k);
  assert (class (p), "double");
  assert (p, expected);
  assert (s.Position, uint64 (position + used));
  assert (numel (unique (p)), k);
  assert (all (p >= 1 & p <= n));
endfor
# Over more than a piece of draws (2^20 positions): all of 1 .. n, once
# each; and the first k of them, by the rule, are randperm (s, n, k), which
# keeps only the touched entries for this n.
n = 2^23;
k = 2^20 + 9;
p = randperm (Kiv_stream (9), n);
assert (sort (p), 1:n);
assert (randperm (Kiv_stream (9), n, k), p(1:k));
assert (size (randperm (Kiv_stream (), 0)), [1 0]);
assert (size (randperm (Kiv_stream (), 5, 0)), [1 0]);
s = Kiv_stream ();
randperm (s, 0);
randperm (s, 7, 0);
assert (s.Position, uint64 (0));
s = Kiv_stream ();
randperm (s, 1);                         # a width of one still uses a position
assert (s.Position, uint64 (1));
p = randperm (Kiv_stream (), 4294967087, 3);   # no n-entry array behind it
assert (numel (unique (p)), 3);

## One draw after another: each permutation starts from 1:n again, at the
## position the one before left.
s = Kiv_stream ([1 2 3], [4 5 6]);
z = outputs_of (s, 400);
[first, used1] = randperm_rule (z, 50, 20);
[second, used2] = randperm_rule (z(used1 + 1:end), 50, 30);
assert (randperm (s, 50, 20), first);
assert (randperm (s, 50, 30), second);
assert (s.Position, uint64 (used1 + used2));
assert (rand (s), z(used1 + used2 + 1) * scale);

## A draw that runs out of positions is refused, the stream unchanged:
## fewer positions left than values asked, and (for w just over 2^31, which
## rejects about half the positions) as many, some of them rejected.
s = Kiv_stream ([1 2 3], [4 5 6]);
for c = {2, 10, 3; 10, 2^31 + 1, 10}'
  [left, n, k] = c{:};
  s.Position = intmax ("uint64") - left;
  z = outputs_of (s, left);
  r = z - 1;
  assert (any (r >= floor (m1 ./ (n - (1:left) + 1)) .* (n - (1:left) + 1)) || left < k);
  before = s.State;
  try
    randperm (s, n, k);
    error ("accepted");
  catch err
    assert (err.identifier, "Kiv_stream:position");
  end_try_catch
  assert (s.State, before);
endfor

## Inputs that Octave holds in forms of its own (a range, a diagonal matrix,
## a lazy index) give what their full matrices give.
lazy = find ([0 1 1]);
for c = {{2:3}, {[2 3]}; {diag([2 3])}, {[2 0 0 3]}; {lazy}, {[2 3]}}'
  s = Kiv_stream (5);
  t = Kiv_stream (5);
  assert (rand (s, c{1}{:}), rand (t, c{2}{:}));
  assert (randi (s, 1:2, 3), randi (t, [1 2], 3));
endfor

## A 1-by-1 draw, however its size is written, is the first value of a
## longer draw, in its class.
cases = {  % the scalar draw's inputs, the class inputs of a 1-by-2 draw
  {}, {};
  {1}, {};
  {1, 1}, {};
  {[1 1 1]}, {};
  {1, 1, "single"}, {"single"};
  {"like", single(1)}, {"like", single(1)};
};
for c = 1:rows (cases)
  for draw = {@rand, @randn}
    y = draw{1} (Kiv_stream (5), cases{c, 1}{:});
    longer = draw{1} (Kiv_stream (5), 1, 2, cases{c, 2}{:});
    assert (size (y), [1 1]);
    assert (class (y), class (longer));
    assert (y, longer(1));
  endfor
endfor

## The display: seeds, stream index, substream and position, exactly.
s = Kiv_stream ([1 2 3], [4 5 6], "StreamIndex", uint64 (2)^63, "Substream", 2^51);
s.Position = intmax ("uint64") - 1;
shown = ["  MRG32k3a random stream (Kiv_stream)\n" ...
         "           Seed: []\n" ...
         "          Seed1: [1 2 3]\n" ...
         "          Seed2: [4 5 6]\n" ...
         "    StreamIndex: 9223372036854775808\n" ...
         "     NumStreams: 9223372036854775808\n" ...
         "      Substream: 2251799813685248\n" ...
         "       Position: 18446744073709551614\n"];
assert (evalc ("disp (s)"), sprintf (shown));
assert (evalc ("s"), sprintf (["s =\n\n" shown "\n"]));
assert (evalc ("display (s)"), sprintf (["s =\n\n" shown "\n"]));
s = Kiv_stream.create ("mrg32k3a", "NumStreams", 5, "StreamIndices", 2, "Seed", 4294967295);
assert (evalc ("disp (s)"), sprintf (["  MRG32k3a random stream (Kiv_stream)\n" ...
                                      "           Seed: 4294967295\n" ...
                                      "          Seed1: [33265 28473 12345]\n" ...
                                      "          Seed2: [33265 28473 12345]\n" ...
                                      "    StreamIndex: 2\n" ...
                                      "     NumStreams: 5\n" ...
                                      "      Substream: 1\n" ...
                                      "       Position: 0\n"]));

## One seed: seed1 = seed2 = [floor(h / 2^16), mod(h, 2^16), 12345], h the
## 32-bit MurmurHash3 finalizer of the seed, computed here with exact
## integers, and pinned for a few seeds.
function h = fmix32 (seed)
  h = uint64 (seed);
  h = bitxor (h, bitshift (h, -16));
  h = mod (h * uint64 (0x85ebca6b), uint64 (2)^32);
  h = bitxor (h, bitshift (h, -13));
  h = mod (h * uint64 (0xc2b2ae35), uint64 (2)^32);
  h = bitxor (h, bitshift (h, -16));
  h = double (h);
endfunction
pinned = {0, [0 0 12345]; 1, [20814 10423 12345]; 42, [2175 52572 12345];
          4294967087, [30375 40208 12345]; 4294967295, [33265 28473 12345]};
for k = 1:rows (pinned)
  [seed, words] = pinned{k, :};
  h = fmix32 (seed);
  assert ([floor(h / 65536), mod(h, 65536), 12345], words);
  s = Kiv_stream (seed);
  assert ([s.Seed1; s.Seed2], [words; words]);
  assert (rand (s, 1, 5), rand (Kiv_stream (words, words), 1, 5));
endfor
assert (Kiv_stream (uint32 (42)).Seed1, [2175 52572 12345]);
t = Kiv_stream (42, "StreamIndex", 3, "Substream", 5);
assert ([double(t.StreamIndex) t.Substream], [3 5]);
assert (rand (t, 1, 4), rand (Kiv_stream ([2175 52572 12345], [2175 52572 12345], "StreamIndex", 3, "Substream", 5), 1, 4));
# The seeds that a map like [seed 12345 12345] would fold onto 0 .. 208.
for seed = [4294967087 4294967295]
  assert (! isequal (Kiv_stream (seed).Seed1, Kiv_stream (seed - 4294967087).Seed1));
endfor

## reset (s, seed): seeded anew as Kiv_stream (seed), in the same stream,
## at position 0 of substream 1; reset (s) keeps the seeds.
s = Kiv_stream ([1 2 3], [4 5 6], "StreamIndex", 3, "Substream", 5);
rand (s, 1, 7);
reset (s, 42);
assert ([s.Seed1 s.Seed2], [2175 52572 12345 2175 52572 12345]);
assert ([double(s.StreamIndex) s.Substream double(s.Position)], [3 1 0]);
assert (rand (s, 1, 3), rand (Kiv_stream (42, "StreamIndex", 3), 1, 3));
reset (s);
assert ([s.Seed1 s.Substream double(s.Position)], [2175 52572 12345 1 0]);

## Once the class's functions are cleared, a stream made before can always
## be read, and its State continues it elsewhere. Whether it can still draw
## depends on what Octave has reloaded; when it does, it draws the values
## that follow, never others.
s = Kiv_stream (7, "Substream", 2);
rand (s, 1, 5);
twin = Kiv_stream (7, "Substream", 2);
rand (twin, 1, 5);
expected = rand (twin, 1, 4);
state = s.State;
clear functions
assert (s.State, state);
assert (s.Position, uint64 (5));
assert (! isempty (strfind (evalc ("disp (s)"), "Position: 5")));
t = Kiv_stream ();
t.State = s.State;
assert (rand (t, 1, 4), expected);
try
  assert (rand (s, 1, 4), expected);
  assert (s.Position, uint64 (9));
  printf ("after clear functions, a stream made before draws on\n");
catch err
  assert (s.State, state);
  printf ("after clear functions, a stream made before is read, not drawn from: %s\n", err.message);
end_try_catch
printf ("Kiv_stream's randperm, display, one seed, reset and clear functions in %s: ok\n", args{1});
