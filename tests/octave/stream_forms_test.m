% RandStream's forms with the class name changed, over one front's native
% half: the constructor's forms, Kiv_stream.create, the properties Type,
% Seed, NumStreams and NormalTransform, and the refusals at their edges.
% Values are checked against the documented rules: the one-seed map and the
% streams' spacings, recomputed here by exact integer arithmetic.
% Run as: octave-cli --norc --no-history stream_forms_test.m <folder of the front>
args = argv ();
addpath (args{1}, fileparts (mfilename ("fullpath")));
scale = hex2num ("3DF000000D10000B");  # the double nearest to 1/m1

function words = one_seed_words (seed)
  % [floor(h / 65536), mod(h, 65536), 12345], h = MurmurHash3's fmix32 (seed)
  % modulo 2^32; each product split in 16-bit halves to stay exact.
  t = uint64 (2)^32;
  times = @(h, m) mod (mod (h * bitand (m, 65535), t) + mod (bitshift (mod (h * bitshift (m, -16), t), 16), t), t);
  h = uint64 (seed);
  h = bitxor (h, bitshift (h, -16));
  h = times (h, uint64 (hex2dec ("85ebca6b")));
  h = bitxor (h, bitshift (h, -13));
  h = times (h, uint64 (hex2dec ("c2b2ae35")));
  h = bitxor (h, bitshift (h, -16));
  words = double ([bitshift(h, -16), bitand(h, 65535), 12345]);
endfunction

function u = reference_rand (seed, index, substream, count)
  % The first count uniform values of stream `index`, substream `substream`
  % of one seed: jumps by exact matrix powers, then the recurrence.
  m1 = 4294967087;
  m2 = 4294944443;
  w = one_seed_words (seed);
  [S1, S2] = mrg32k3a_power_reference (127, uint64 (index) - 1);
  [J1, J2] = mrg32k3a_power_reference (76, uint64 (substream) - 1);
  v1 = mrg32k3a_mulmod (J1, mrg32k3a_mulmod (S1, w(:), m1), m1);
  v2 = mrg32k3a_mulmod (J2, mrg32k3a_mulmod (S2, w(:), m2), m2);
  u = mrg32k3a_skip_reference (v1', v2', 0, count)' * hex2num ("3DF000000D10000B");
endfunction

function check_refused (f, identifier, part)
  try
    f ();
  catch err
    assert (err.identifier, identifier);
    assert (! isempty (strfind (err.message, part)), "%s: %s", identifier, err.message);
    return;
  end_try_catch
  error ("%s was accepted", func2str (f));
endfunction

## The one-seed map written out here gives the package's pinned words.
assert (one_seed_words(42), [2175 52572 12345]);
assert (one_seed_words(4294967295), [33265 28473 12345]);

## Constructor forms: the seeds, stream, substream, Seed and NumStreams each
## gives, and its first values against the reference.
forms = {
  % inputs,                                         seed1,                   Seed, index, substream
  {"mrg32k3a"},                                     one_seed_words(0),      0,    1,     1;
  {"CombRecursive"},                                one_seed_words(0),      0,    1,     1;
  {"MRG32K3A", "seed", 7},                          one_seed_words(7),      7,    1,     1;
  {"mrg32k3a", "Seed", 4294967295},                 one_seed_words(2^32-1), 2^32-1, 1,   1;
  {"mrg32k3a", "Seed", uint32(5), "StreamIndex", 3, "Substream", 4, "NormalTransform", "BoxMuller"}, ...
                                                    one_seed_words(5),      5,    3,     4;
  {"combrecursive", "STREAMINDEX", 2, "normaltransform", "boxmuller"}, one_seed_words(0), 0, 2, 1;
  {"Seed", 11},                                     one_seed_words(11),     11,   1,     1;
  {42},                                             one_seed_words(42),     42,   1,     1;
  {42, "Substream", 2},                             one_seed_words(42),     42,   1,     2;
  {},                                               [12345 12345 12345],     [],   1,     1;
  {"StreamIndex", 5},                               [12345 12345 12345],     [],   5,     1;
  {[0 0 12345], [0 0 12345]},                       one_seed_words(0),      [],   1,     1;
};
for k = 1:rows (forms)
  [inputs, seed1, seed, index, substream] = forms{k, :};
  s = Kiv_stream (inputs{:});
  assert (s.Seed1, seed1);
  assert (s.Seed2, seed1);
  assert (isequal (s.Seed, seed) && strcmp (class (s.Seed), "double"), "form %d: Seed", k);
  assert ([s.StreamIndex s.NumStreams], uint64 ([index index]));
  assert (s.Substream, substream);
  assert (s.Type, "mrg32k3a");
  assert (s.NormalTransform, "BoxMuller");
  if (! isempty (seed))
    assert (rand (s, 1, 4), reference_rand (seed, index, substream, 4));
  endif
endfor
assert (Kiv_stream ("mrg32k3a").State, Kiv_stream (0).State);
assert (Kiv_stream ("mrg32k3a", "Seed", 9, "StreamIndex", 4).State, Kiv_stream (9, "StreamIndex", 4).State);
assert (isempty (Kiv_stream ([1 2 3], [4 5 6]).Seed));

## Seed follows the words through a State, at the ends of its range; a
## stream of create reads NumStreams = StreamIndex once given its State.
for seed = [0 1 2^32-1]
  t = Kiv_stream ([1 2 3], [4 5 6]);
  t.State = Kiv_stream ("mrg32k3a", "Seed", seed).State;
  assert (t.Seed, seed);
endfor
t.State = Kiv_stream ([1 2 3], [4 5 6]).State;
assert (isempty (t.Seed));
u = Kiv_stream.create ("mrg32k3a", "NumStreams", 7, "StreamIndices", 3);
t.State = u.State;
assert ([u.NumStreams t.NumStreams t.StreamIndex], uint64 ([7 3 3]));

## reset (s, seed) seeds anew in the same StreamIndex and NumStreams.
reset (u, 12);
assert ([u.Seed double(u.StreamIndex) double(u.NumStreams) u.Substream double(u.Position)], [12 3 7 1 0]);
assert (rand (u, 1, 3), reference_rand (12, 3, 1, 3));

## Kiv_stream.create: streams k of the seed's family, the same whatever n is.
[a, b, c] = Kiv_stream.create ("mrg32k3a", "NumStreams", 3);
for s = {a, b, c; 1, 2, 3}
  [stream, k] = s{:};
  assert ([stream.StreamIndex stream.NumStreams], uint64 ([k 3]));
  assert (stream.Seed, 0);
  assert (rand (stream, 1, 3), reference_rand (0, k, 1, 3));
endfor
[a, b] = Kiv_stream.create ("mrg32k3a", "NumStreams", 3, "Seed", 8);   # the first nargout of them
assert ([a.StreamIndex b.StreamIndex], uint64 ([1 2]));
assert (rand (b, 1, 3), reference_rand (8, 2, 1, 3));
s = Kiv_stream.create ("CombRecursive", "NumStreams", 1000, "StreamIndices", [1000 2], "Seed", 8);
assert ([s.StreamIndex s.NumStreams], uint64 ([1000 1000]));
assert (rand (s, 1, 3), reference_rand (8, 1000, 1, 3));
s = Kiv_stream.create ("mrg32k3a");
assert ([s.StreamIndex s.NumStreams], uint64 ([1 1]));
cases = {  % inputs after the type, the StreamIndex of each stream of the cell
  {"NumStreams", 4, "CellOutput", true}, 1:4;
  {"NumStreams", 6, "StreamIndices", [6 1 3], "CellOutput", true, "Seed", 2^32-1}, [6 1 3];
  {"NumStreams", 6, "StreamIndices", [], "CellOutput", 1}, zeros(1, 0);
  {"CellOutput", true}, 1;
};
for k = 1:rows (cases)
  streams = Kiv_stream.create ("mrg32k3a", cases{k, 1}{:});
  assert (iscell (streams) && isequal (size (streams), [1 numel(cases{k, 2})]), "cell %d", k);
  for i = 1:numel (streams)
    assert (streams{i}.StreamIndex, uint64 (cases{k, 2}(i)));
    assert (rand (streams{i}, 1, 2), reference_rand (streams{i}.Seed, cases{k, 2}(i), 1, 2));
  endfor
endfor
c = Kiv_stream.create ("mrg32k3a", "NumStreams", 3, "CellOutput", true);
assert (rand (c{2}, 1, 5), rand (Kiv_stream ("mrg32k3a", "StreamIndex", 2), 1, 5));

## Refusals at their edges.
check_refused (@() Kiv_stream.create ("mrg32k3a", "NumStreams", 5, "StreamIndices", 0), "Kiv_stream:streamIndex",
               "1 to NumStreams = 5, got 0");
check_refused (@() Kiv_stream.create ("mrg32k3a", "NumStreams", 5, "StreamIndices", 6), "Kiv_stream:streamIndex",
               "1 to NumStreams = 5, got 6");
s = Kiv_stream.create ("mrg32k3a", "NumStreams", 5, "StreamIndices", 5);       # the edge itself
assert (s.StreamIndex, uint64 (5));
check_refused (@() Kiv_stream.create ("mrg32k3a", "Seed", 2^32), "Kiv_stream:seed", "0 to 4294967295");
check_refused (@() Kiv_stream ("mrg32k3a", "Seed", 2^32), "Kiv_stream:seed", "0 to 4294967295");
check_refused (@() Kiv_stream ("mrg32k3a", "Seed", -1), "Kiv_stream:seed", "got -1");
check_refused (@() Kiv_stream ("mrg32k3a", "Seed", "shuffle"), "Kiv_stream:seed", "'shuffle'");
function two_of_a_cell ()
  [a, b] = Kiv_stream.create ("mrg32k3a", "NumStreams", 2, "CellOutput", true);
endfunction
function four_of_three ()
  [a, b, c, d] = Kiv_stream.create ("mrg32k3a", "NumStreams", 3);
endfunction
check_refused (@two_of_a_cell, "Kiv_stream:nargout", "one cell");
check_refused (@four_of_three, "Kiv_stream:nargout", "create makes 3 streams here, 4 outputs were requested");
for name = {"Ziggurat", "Polar", "Inversion"}
  check_refused (@() Kiv_stream ("mrg32k3a", "NormalTransform", name{1}), "Kiv_stream:normalTransform",
                 "this package's, not MATLAB's");
  check_refused (@() Kiv_stream.create ("mrg32k3a", "NormalTransform", name{1}), "Kiv_stream:normalTransform",
                 "Box-Muller");
endfor
check_refused (@() Kiv_stream ("twister"), "Kiv_stream:type", "'mrg32k3a'");
check_refused (@() Kiv_stream.create ("twister", "NumStreams", 2), "Kiv_stream:type", "'mrg32k3a'");
check_refused (@() Kiv_stream ([1 2 3], [4 5 6], "Seed", 1), "Kiv_stream:nargin", "not both");
check_refused (@() Kiv_stream.create (), "Kiv_stream:nargin", "type first");
s = Kiv_stream ("mrg32k3a");
try
  s.Seed = 3;
  error ("Seed was assigned");
catch err
  assert (err.identifier, "Kiv_stream:readOnly");
end_try_catch

## Help for the new forms.
text = evalc ("help Kiv_stream");
for form = {"Kiv_stream ('mrg32k3a', 'Seed', x)", "Kiv_stream.create", "NumStreams", "NormalTransform", ...
            "'CellOutput', true"}
  assert (! isempty (strfind (text, form{1})), "help Kiv_stream lacks %s", form{1});
endfor
printf ("Kiv_stream's RandStream forms in %s: ok\n", args{1});
