% Kiv_stream over one front's native half: values against the exact
% reference, sizes and classes, the state and its round trip through a
% file, and every refusal, each leaving the stream as it was.
% Run as: octave-cli --norc --no-history stream_test.m <folder of the front>
args = argv ();
addpath (args{1}, fileparts (mfilename ("fullpath")));
scale = hex2num ("3DF000000D10000B");  # the double nearest to 1/m1
m1 = 4294967087;

function z = stream_reference (s1, s2, index, substream, position, count)
  % Outputs of positions position .. position + count - 1 of substream
  % `substream` of stream `index`: jumps by exact matrix powers.
  [S1, S2] = mrg32k3a_power_reference (127, uint64 (index) - 1);
  [J1, J2] = mrg32k3a_power_reference (76, uint64 (substream) - 1);
  m1 = 4294967087;
  m2 = 4294944443;
  v1 = mrg32k3a_mulmod (J1, mrg32k3a_mulmod (S1, mod (s1(:), m1), m1), m1);
  v2 = mrg32k3a_mulmod (J2, mrg32k3a_mulmod (S2, mod (s2(:), m2), m2), m2);
  z = mrg32k3a_skip_reference (v1', v2', position, count);
endfunction

function check_unchanged (s, f, identifier)
  % f (s) must raise `identifier` and leave every property of s as it was.
  before = s.State;
  try
    f (s);
  catch err
    assert (strcmp (err.identifier, identifier), "expected %s, got %s: %s", identifier, err.identifier, err.message);
    assert (s.State, before);
    return;
  end_try_catch
  error ("%s returned instead of raising %s", func2str (f), identifier);
endfunction

## Construction: default seeds, reduced seeds, streams and substreams.
s = Kiv_stream ();
assert (s.Seed1, [12345 12345 12345]);
assert (s.Seed2, [12345 12345 12345]);
assert (rand (s), 545508589 * scale);      # the published first output
assert (class (s.Position), "uint64");
assert (s.Position, uint64 (1));
assert (class (s.StreamIndex), "uint64");
assert ([s.StreamIndex s.Substream], [uint64(1) 1]);

s1 = [1 2 3];
s2 = [4 5 6];
t = Kiv_stream ([1 + m1, 2, 3 + m1], uint32 ([4 5 6]));   # words below 2^32, then reduced
assert (t.Seed1, s1);
assert (rand (t, 1, 50), rand (Kiv_stream (s1, s2), 1, 50));
t = Kiv_stream ([2^32 - 1, m1, 0], uint64 ([4294944443 2^32-1 6]));  # the last word, and the moduli
assert ([t.Seed1 t.Seed2], [208 0 0 0 22852 6]);
assert (rand (t, 1, 5), stream_reference ([208 0 0], [0 22852 6], 1, 1, 0, 5)' * scale);
for c = {{1, 1, 0}, {2, 1, 0}, {3, 1, 7}, {uint64(2)^63, 1, 0}, {1, 2, 0}, {2, uint64(2)^51, 5}}
  [k, j, p] = c{1}{:};
  s = Kiv_stream (s1, s2, "StreamIndex", k, "Substream", j);
  s.Position = p;
  assert (rand (s, 1, 20), stream_reference (s1, s2, k, j, p, 20)' * scale);
endfor

## Positions: a draw across 2^63, the last positions, and seeking.
s = Kiv_stream (s1, s2, "Substream", 4);
s.Position = uint64 (2)^63 - 3;
assert (rand (s, 2, 3), reshape (stream_reference (s1, s2, 1, 4, uint64 (2)^63 - 3, 6), 2, 3) * scale);
assert (s.Position, uint64 (2)^63 + 3);
s.Position = intmax ("uint64") - 5;
assert (rand (s, 5, 1), stream_reference (s1, s2, 1, 4, intmax ("uint64") - 5, 5) * scale);
assert (s.Position, intmax ("uint64"));
check_unchanged (s, @(s) rand (s), "Kiv_stream:position");

## Concatenation: a then b equals a + b, for rand, randn (whole pairs) and randi.
for draw = {@(s, n) rand (s, 1, n), @(s, n) randi (s, [-3 2^31 - 3], 1, n), @(s, n) randn (s, 1, n)}
  s = Kiv_stream (s1, s2, "Substream", 2);
  t = Kiv_stream (s1, s2, "Substream", 2);
  a = draw{1} (s, 1000);
  b = draw{1} (s, 2345);
  assert ([a b], draw{1} (t, 3345));
  assert (s.Position, t.Position);
endfor
s = Kiv_stream ();
randn (s, 1, 3);
assert (s.Position, uint64 (4));            # the last pair's cosine is dropped
z = mrg32k3a_reference (s.Seed1, s.Seed2, 8);
Y = randn (Kiv_stream (), 1, 8);
r = sqrt (-2 * log (z(1:2:end) * scale));
theta = z(2:2:end) * hex2num ("3E1921FB68C8EB59");
assert (Y, reshape ([r .* sin(theta), r .* cos(theta)]', 1, 8), 8 * eps);

## randi: the rule itself, with about half the positions rejected for w = 2^31 + 1.
s = Kiv_stream (s1, s2);
lo = -2^30;
w = 2^31 + 1;
Y = randi (s, [lo, lo + w - 1], 1, 2000);
z = stream_reference (s1, s2, 1, 1, 0, 5000);
r = z - 1;
accepted = r(r < floor (m1 / w) * w);
assert (Y, lo + mod (accepted(1:2000), w)');
assert (double (s.Position), find (r < floor (m1 / w) * w, 2000)(end));
assert (randi (Kiv_stream (), 6, 1, 5), mod (mrg32k3a_reference ([12345 12345 12345], [12345 12345 12345], 5) - 1, 6)' + 1);

## randi at the rejection limit itself: r = z - 1 is taken up to floor (m1 / w) * w - 1 and no
## further. Each seed1 makes the first output z the given value with seed2 = [0 0 1]
## (z = 1403580 x - 527612 mod m1 for seed1 [0 x 0]), as the reference confirms.
edges = {  % width, imin, class, first output z, seed1's middle word, taken
  2^31 + 1, -2^30, "double", 2147483649, 72575758, true;
  2^31 + 1, -2^30, "double", 2147483650, 3819792098, false;
  256, -128, "int8", 4294967040, 4147673566, true;
  256, -128, "int8", 4294967041, 3599922819, false;
  65536, 0, "uint16", 4294901760, 1420471364, true;
  65536, 0, "uint16", 4294901761, 872720617, false;
  m1, 0, "double", m1, 4173190979, true;
  m1 - 1, 0, "uint32", m1, 4173190979, false;
};
for k = 1:rows (edges)
  [w, lo, cls, first, x, taken] = edges{k, :};
  seed1 = [0 x 0];
  seed2 = [0 0 1];
  z = stream_reference (seed1, seed2, 1, 1, 0, 50);
  assert (z(1), first);
  r = z - 1;
  limit = floor (m1 / w) * w - 1;
  assert (r(1) <= limit, taken);
  at = find (r <= limit, 1);
  s = Kiv_stream (seed1, seed2);
  y = randi (s, [lo, lo + w - 1], 1, 1, cls);
  assert (class (y), cls);
  assert (double (y) == lo + mod (r(at), w), "width %d, z %d: got %d", w, first, double (y));
  assert (double (s.Position), at);
endfor

## The five-argument functions' values, in sequence order instead of over threads.
s = Kiv_stream (s1, s2);
s.Position = 1e6;
A = rand (s, 16384, 3);
B = Kiv_uniform_double (16384, 3, s1, s2, 1e6);
assert (sort (A(:)), sort (B(:)));
assert (A(1:3:end)(1:64), B(1:64));            # thread t of block 0 starts at position 3t

## Sizes and classes.
s = Kiv_stream ();
assert (size (rand (s, 3)), [3 3]);
assert (size (rand (s, 2, 3, 4)), [2 3 4]);
assert (size (rand (s, [2 3 4])), [2 3 4]);
assert (size (randn (s, 2, 1, 1)), [2 1]);
assert (size (rand (s, -1, 3)), [0 3]);
before = s.Position;
assert (size (rand (s, 0, 5)), [0 5]);
assert (size (randi (s, 9, [])), [0 0]);
assert (s.Position, before);                 # an empty result draws nothing
assert (class (rand (s, 2, "single")), "single");
assert (class (randn (s, 2, "like", single (1))), "single");
assert (class (randi (s, 5, 2, "int16")), "int16");
assert (class (randi (s, 5, 2, "like", uint8 (1))), "uint8");
assert (class (randi (s, [-5 5], 2, "single")), "single");
t = Kiv_stream ();
assert (rand (t, 1, 10, "single"), single (mrg32k3a_reference ([12345 12345 12345], [12345 12345 12345], 10))' * single (2^-32));
I = randi (Kiv_stream (), [-128 127], 1, 1000, "int8");
assert (class (I), "int8");
assert (any (I == -128) && any (I == 127));
U = randi (Kiv_stream (), [intmax("uint64") - 9, intmax("uint64")], 1, 100, "uint64");
assert (all (U >= intmax ("uint64") - 9));
A = rand (Kiv_stream (), 1000, 1000);        # not a multiple of a launch
for first = [0, 999000, 1e6 - 600]           # both ends, and the last launches
  assert (A(first + (1:600)'), stream_reference ([12345 12345 12345], [12345 12345 12345], 1, 1, first, 600) * scale);
endfor

## Substream, reset and State.
s = Kiv_stream (s1, s2, "StreamIndex", 3);
rand (s, 10);
s.Substream = 5;
assert (s.Position, uint64 (0));
assert (rand (s, 1, 4), stream_reference (s1, s2, 3, 5, 0, 4)' * scale);
reset (s);
assert ([s.Substream double(s.Position)], [1 0]);
assert (rand (s, 1, 4), stream_reference (s1, s2, 3, 1, 0, 4)' * scale);
s.Substream = uint64 (2)^51;
s.Position = uint64 (2)^63 + 11;
state = s.State;
assert (class (state), "uint64");
assert (size (state), [1 11]);
assert (state(1), uint64 (2));
saved = state;
for format = {"-text", "-binary", "-v7"}
  file = [tempname() ".mat"];
  save (format{1}, file, "state");
  clear state
  load (file);
  delete (file);
  assert (isequal (state, saved) && strcmp (class (state), "uint64"), "a State through save %s", format{1});
endfor
t = Kiv_stream ();
t.State = state;
assert ([t.StreamIndex t.Position], [s.StreamIndex s.Position]);
assert (t.Seed1, s.Seed1);
assert (randn (t, 3, 5), randn (s, 3, 5));
assert (t.State, s.State);

## States of version 1, written by an earlier release, load and continue as they did then.
data = fullfile (fileparts (mfilename ("fullpath")), "..", "data", "stream_states_v1.txt");
lines = strsplit (strtrim (fileread (data)), "\n");
lines = lines(! strncmp (lines, "#", 1));
for k = 1:numel (lines)
  parts = strsplit (lines{k}, "|");
  hex = strsplit (strtrim (parts{1}), " ");
  old = bitshift (uint64 (hex2dec (cellfun (@(w) w(1:8), hex, "uniformoutput", false))), 32)' ...
        + uint64 (hex2dec (cellfun (@(w) w(9:16), hex, "uniformoutput", false)))';
  t = Kiv_stream ();
  t.State = old;
  bits = hex2num (strsplit (strtrim (parts{2}), " "), "double");
  assert (typecast (rand (t, 1, 4), "uint64"), typecast (bits(:)', "uint64"));
  assert (randi (t, [-5 5], 1, 3), sscanf (parts{3}, "%d")');
  t.State = old;
  assert (t.State(1:10), [uint64(2) old(2:10)]);
endfor

## Refusals: each under its identifier, the stream unchanged.
s = Kiv_stream (s1, s2, "Substream", 3);
rand (s, 7);
assign = @(name, value) @(s) subsasgn (s, substruct (".", name), value);
refusals = {
  @(s) rand (s, 2.5), "Kiv_stream:size";
  @(s) rand (s, 2, [3 4]), "Kiv_stream:size";
  @(s) rand (s, NaN), "Kiv_stream:size";
  @(s) rand (s, 2, "int8"), "Kiv_stream:class";
  @(s) randn (s, 2, "like", int8 (1)), "Kiv_stream:class";
  @(s) rand (s, 2, "quad"), "Kiv_stream:class";
  @(s) randi (s), "Kiv_stream:nargin";
  @(s) randi (s, 0), "Kiv_stream:range";
  @(s) randi (s, [5 4]), "Kiv_stream:range";
  @(s) randi (s, 1.5), "Kiv_stream:range";
  @(s) randi (s, [0 m1]), "Kiv_stream:range";
  @(s) randi (s, 2^53 + 2), "Kiv_stream:range";
  @(s) randi (s, 2^24 + 1, "single"), "Kiv_stream:range";
  @(s) randi (s, [-1 1], "uint8"), "Kiv_stream:range";
  @(s) rand (s, 2^40, 2^40), "Kiv_stream:outOfMemory";
  assign("Substream", 0), "Kiv_stream:substream";
  assign("Substream", 2^51 + 2), "Kiv_stream:substream";
  assign("Position", -1), "Kiv_stream:position";
  assign("Position", 1.5), "Kiv_stream:position";
  assign("Position", 2^64), "Kiv_stream:position";
  @(s) rand (s, 2, "like", 1i), "Kiv_stream:class";
  @(s) rand (3, s), "Kiv_stream:nargin";       # Octave calls the class's method for these
  @(s) randn ([2 2], s), "Kiv_stream:nargin";
  @(s) randi (10, s), "Kiv_stream:nargin";
  @(s) randperm (5, s), "Kiv_stream:nargin";
  @(s) rand (s, s), "Kiv_stream:size";
  @(s) randi (s, s), "Kiv_stream:range";
  @(s) randperm (s, 2^32), "Kiv_stream:range";
  @(s) randperm (s, 5, 6), "Kiv_stream:range";
  @(s) randperm (s, 5, 2, 1), "Kiv_stream:nargin";
  @(s) reset (s, 2^32), "Kiv_stream:seed";
  assign("State", [1 2 3]), "Kiv_stream:state";
  assign("State", uint64 ([2 1 2 3 4 5 6 1 1 0])), "Kiv_stream:state";
  assign("State", uint64 ([1 0 0 0 4 5 6 1 1 0])), "Kiv_stream:state";
  assign("State", s.State + uint64 ([0 0 0 0 0 0 0 0 0 1 0])), "Kiv_stream:state";
  assign("State", s.State(1:10)), "Kiv_stream:state";
};
for k = 1:rows (refusals)
  check_unchanged (s, refusals{k, :});
endfor
try
  s.StreamIndex = 2;
  error ("StreamIndex was assigned");
catch err
  assert (isempty (strfind (err.message, "was assigned")));
end_try_catch
constructions = {
  {[1 2], s2}, "Kiv_stream:seed";
  {magic(3), s2}, "Kiv_stream:seed";
  {s1, [4 5 6 7]}, "Kiv_stream:seed";
  {[0 0 m1], s2}, "Kiv_stream:degenerateSeed";
  {s1, [0 4294944443 0]}, "Kiv_stream:degenerateSeed";
  {s1, s2, "StreamIndex", 0}, "Kiv_stream:streamIndex";
  {s1, s2, "StreamIndex", uint64(2)^63 + 1}, "Kiv_stream:streamIndex";
  {s1, s2, "Substream", 2^52}, "Kiv_stream:substream";
  {s1}, "Kiv_stream:seed";                  # one seed is one number
  {2^32}, "Kiv_stream:seed";
  {-1}, "Kiv_stream:seed";
  {0.5}, "Kiv_stream:seed";
  {[1 2], s2}, "Kiv_stream:seed";
  {s1, [4 5]}, "Kiv_stream:seed";
  {[2^32 2 3], s2}, "Kiv_stream:seed";      # seed words are never wrapped nor cut
  {[-4294967087 2 3], s2}, "Kiv_stream:seed";
  {[3.5 2 3], s2}, "Kiv_stream:seed";
  {[NaN 2 3], s2}, "Kiv_stream:seed";
  {s1, [4 5 -1]}, "Kiv_stream:seed";
  {s1, [4 Inf 6]}, "Kiv_stream:seed";
  {s1, int32([4 -1 6])}, "Kiv_stream:seed";
  {s1, s2, "Stream"}, "Kiv_stream:nargin";
  {s1, s2, "Seed", 4}, "Kiv_stream:nargin";
  {s1, s2, "Stream", 2}, "Kiv_stream:nargin";
  {s1, s2, "StreamIndexes", 2}, "Kiv_stream:nargin";
  {s1, s2, "Substreams", 2}, "Kiv_stream:nargin";
  {s1, s2, 3, 2}, "Kiv_stream:nargin";
};
for k = 1:rows (constructions)
  try
    Kiv_stream (constructions{k, 1}{:});
    error ("construction %d was accepted", k);
  catch err
    assert (strcmp (err.identifier, constructions{k, 2}), "expected %s, got %s: %s", constructions{k, 2},
            err.identifier, err.message);
  end_try_catch
endfor

## Arrays of streams: refused in every form, naming a cell array, and nothing
## made or changed. Octave puts its own text in place of a horzcat or vertcat
## method's error when brackets call it.
a = Kiv_stream (1);
b = Kiv_stream (2);
before = {a.State, b.State};
forms = {"[a, b];", "Kiv_stream/horzcat method failed";
         "[a; b];", "Kiv_stream/vertcat method failed";
         "[a, 1];", "Kiv_stream/horzcat method failed";
         "horzcat (a, b);", "";
         "vertcat (a, b);", "";
         "cat (1, a, b);", "";
         "cat (3, a);", "";
         "repmat (a, 1, 2);", "";
         "repmat (a, 1, 1);", "";
         "x(2) = a;", "";
         "x(1) = a;", "";
         "y = b; y(2) = a;", "";
         "y = b; y(1) = a;", "";
         "y = b; y(1).Position = 4;", ""};
for k = 1:rows (forms)
  clear x y
  try
    eval (forms{k, 1});
    error ("%s was accepted", forms{k, 1});
  catch err
    if (isempty (forms{k, 2}))
      assert (err.identifier, "Kiv_stream:concatenation");
      assert (! isempty (strfind (err.message, "cell array")) && ! isempty (strfind (err.message, "{a, b}")),
              "%s: %s", forms{k, 1}, err.message);
    else  # Octave 11 puts "cat: " before it
      assert (any (strcmp (err.message, {forms{k, 2}, ["cat: " forms{k, 2}]})), "%s: %s", forms{k, 1}, err.message);
    endif
  end_try_catch
  assert (! exist ("x", "var"), "%s made x", forms{k, 1});
  if (exist ("y", "var"))
    assert (isa (y, "Kiv_stream") && isequal (y.State, b.State), "%s changed y", forms{k, 1});
  endif
  assert ({a.State, b.State}, before);
endfor
c = {a, b};                                  # what to do instead
c{3} = Kiv_stream (3);
assert (rand (c{2}, 1, 3), rand (Kiv_stream (2), 1, 3));
for name = {"StreamIndex", "Seed1", "Words", "Place", "NoSuchProperty"}
  try
    a.(name{1}) = 1;
    error ("%s was assigned", name{1});
  catch err
    assert (err.identifier, "Kiv_stream:readOnly");
  end_try_catch
endfor
assert (a.State, before{1});

## MATLAB's save and load go through the State (Octave never calls saveobj
## and loadobj): what saveobj keeps makes a stream that continues.
a.Substream = 3;
rand (a, 1, 5);
kept = saveobj (a);
loaded = Kiv_stream.loadobj (kept);
assert (loaded.State, a.State);
assert (rand (loaded, 1, 4), rand (a, 1, 4));

## Option names as users spell them: any case; and the class names of the draws.
for spelling = {{"StreamIndex", "Substream"}, {"streamindex", "substream"}, {"STREAMINDEX", "SubStream"}}
  t = Kiv_stream (s1, s2, spelling{1}{1}, 3, spelling{1}{2}, 4);
  assert ([double(t.StreamIndex) t.Substream], [3 4]);
endfor
t = Kiv_stream (s1, s2);
for name = {"double", "single"}
  assert (class (rand (t, 2, name{1})), name{1});
  assert (class (randn (t, 2, "like", ones (1, name{1}))), name{1});
endfor
for name = {"Double", "float", "doubles", ""}
  try
    rand (t, 2, name{1});
    error ("rand accepted the class name '%s'", name{1});
  catch err
    assert (err.identifier, "Kiv_stream:class");
  end_try_catch
endfor

## Help for the class and each of its methods: the method's own text. Octave
## 7 looks help Kiv_stream.randi up as a function of a package Kiv_stream
## first: the Octave folders have an empty one, so that it goes on to the
## method; the MATLAB folder has none, and there Octave shows its own randi.
assert (! isempty (strfind (evalc ("help Kiv_stream"), "randi (s, [imin imax], ...)")));
topics = {"rand", "Uniform values of a Kiv_stream";
          "randn", "Standard normal values of a Kiv_stream";
          "randi", "Uniform random integers of a Kiv_stream";
          "randperm", "A random permutation from a Kiv_stream";
          "reset", "Back to position 0";
          "disp", "seeds, stream index, substream and position"};
if (! isfolder (fullfile (args{1}, "+Kiv_stream")))
  topics = topics([1 4:end], :);    # rand and randperm are no files on Octave's path
endif
for topic = topics'
  text = evalc (["help Kiv_stream." topic{1}]);
  assert (! isempty (strfind (text, topic{2})), "help Kiv_stream.%s shows:\n%s", topic{1}, text);
endfor
printf ("Kiv_stream in %s: ok\n", args{1});
