classdef Kiv_stream < handle
  % Kiv_stream  A stream of MRG32k3a random numbers, from seeds you choose,
  % for rand, randn, randi, randperm, randsample and datasample of any size.
  %
  %   s = Kiv_stream (seed)             one seed, a whole number 0 to 2^32 - 1
  %   s = Kiv_stream (seed1, seed2)     two seeds of three numbers each
  %   s = Kiv_stream ()                 both seeds [12345 12345 12345]
  %   s = Kiv_stream ('mrg32k3a', 'Seed', x)   one seed, as RandStream is called
  %   s = Kiv_stream ('mrg32k3a')       Seed 0, as in MATLAB
  %   s = Kiv_stream (..., 'StreamIndex', k, 'Substream', j)
  %   [s1, s2, ...] = Kiv_stream.create ('mrg32k3a', 'NumStreams', n, ...)
  %   c = Kiv_stream.create (..., 'CellOutput', true)   the streams in a cell
  %
  %   Y = rand (s, ...)    uniform values in (0, 1] (single: (0, 1))
  %   Y = randn (s, ...)   standard normal values
  %   Y = randi (s, imax, ...), randi (s, [imin imax], ...)   integers
  %   p = randperm (s, n), randperm (s, n, k)   a random permutation
  %   y = randsample (s, n, k), randsample (s, population, k, ...)
  %                        k values, with or without replacement, as MATLAB's
  %   [y, idx] = datasample (s, data, k, ...)   k elements or rows of data
  %                        and their places, as MATLAB's
  %   reset (s), reset (s, seed)   back to position 0 of substream 1 (seeded
  %                        anew from one seed)
  %   s.Substream = j, s.Position = p, s.State = state   move, seek, restore
  %   s, disp (s)          the Seed, seeds, stream, NumStreams, substream, position
  %
  % help Kiv_stream.rand (and .randn, .randi, .randperm, .randsample,
  % .datasample) tells more of each. Below: seeds, streams and substreams,
  % sizes, properties, errors, RandStream code, parallel tasks, definitions.
  %
  % Seeds. Choose a seed and write it down with your results: the same seeds
  % give the same numbers again, on every machine for rand and randi (and so
  % for randperm, randsample and datasample, made from them); normal values
  % may differ in the last bits between the CUDA build on a GPU and a CPU.
  % One seed, as rand's users give it, is simplest: Kiv_stream (seed) makes
  % both seeds from that one number (see "How the values are defined"
  % below). seed1 and seed2 take three whole numbers each, of any real
  % numeric class, for example [1 2 3] and [4 5 6], each from 0 to 2^32 - 1
  % (reduced modulo its component's modulus, as "How the values are defined"
  % says); any other word (-1, 2^32, 3.5, NaN) is refused, and so are seeds
  % that the generator cannot start from (all zeros, for one). The
  % five-argument functions are laxer: they take their seeds' words modulo
  % 2^32 (-1 is 4294967295 there) and cut fractions off, so pass a stream the
  % words themselves. Two seeds never give the same streams, but their
  % streams start at unrelated points of the one sequence, so they may
  % overlap: for pieces that must not overlap, take one seed and a substream
  % for each piece, not many seeds. These are this package's values: another
  % program's generator seeded with the same number gives others.
  %
  % Streams and substreams. The seeds start one long sequence, cut into
  % streams (StreamIndex 1 to 2^63) of 2^127 values each, and each stream
  % into substreams (Substream 1 to 2^51) of 2^76 values, so no two of them
  % share a value: give each task of one computation its own substream (or
  % its own stream). Pass indices above 2^53 as uint64. Inside a substream
  % the stream is at a position (Position, 0 at the substream's start): a
  % draw returns the next values, in order, down the columns of its result,
  % and moves the position on by their number, so rand (s, 1, a) followed by
  % rand (s, 1, b) equals rand (t, 1, a + b) for a new stream t made with the
  % same arguments (t = s only names the same stream). randn takes one
  % position for each value (an odd count one more). randi gives every
  % integer of its range exactly the same chance, and for that skips a few
  % positions (for most ranges almost never; about half of them for ranges
  % of just over 2^31 values). Ranges of more than 4294967087 values, and
  % bounds the result's class cannot hold exactly, are refused. randperm,
  % randsample and datasample move the position as the draws they are made
  % of (their help says which). reset (s) goes back to substream 1, as
  % MATLAB's reset does; s.Substream = j goes back to position 0 of
  % substream j.
  %
  % Sizes as rand takes them: rand (s) is 1-by-1, rand (s, n) n-by-n,
  % rand (s, m, n, p, ...) and rand (s, [m n p ...]) any shape; negative
  % sizes count as 0. A class name may follow: 'double' (the default),
  % 'single', or 'like', x; randi also takes the integer classes ('int8'
  % ... 'uint64').
  %
  % Properties:
  %   Type          'mrg32k3a' (read only)
  %   Seed          the one seed the stream was made from, a double from 0
  %                 to 2^32 - 1, recovered from the seeds (the one-seed map
  %                 can be undone); [] for a stream made from seed vectors
  %                 (Kiv_stream () among them). Read only.
  %   NumStreams    uint64: n for the streams of Kiv_stream.create; for any
  %                 other stream its StreamIndex, the least count that holds
  %                 it, so that StreamIndex <= NumStreams. Read only.
  %   NormalTransform  'BoxMuller' (read only)
  %   StreamIndex   the stream, uint64 (read only)
  %   Substream     the substream; assigning j moves to its position 0
  %                 (the way back to the start of a task's own substream)
  %   Position      the position in the substream, uint64 from 0 to 2^64 - 1;
  %                 assign to seek. A draw that would move it past 2^64 - 1
  %                 is refused.
  %   Seed1, Seed2  the reduced seeds (read only)
  %   State         a uint64 row of 11 words: the format version (2), the
  %                 seeds (6 words), the stream index, the substream, the
  %                 position, and a check word. Assigning it to any
  %                 Kiv_stream makes that stream continue exactly where the
  %                 first one was. A State that was edited or damaged is
  %                 refused; one of version 1 (the first 10 words, from
  %                 earlier releases) is still taken. A State restores the
  %                 seeds, the stream, the substream and the position;
  %                 NumStreams and Seed follow from them (NumStreams becomes
  %                 the StreamIndex; Seed the one seed whose words the seeds
  %                 are, if any, even for seed vectors that happen to be such
  %                 words, as Kiv_stream ()'s are).
  %
  % Keeping a stream: s.State is how a stream is kept. Octave's save cannot
  % keep the object itself (save -v7 writes its fields as a plain struct, a
  % text save fails, and Octave never calls saveobj or loadobj), so save the
  % State array:
  %   s = Kiv_stream ([1 2 3], [4 5 6]); rand (s, 1, 5);
  %   state = s.State; save -v7 state.mat state
  %   load state.mat; t = Kiv_stream (); t.State = state;
  % MATLAB's save keeps a stream by its State (saveobj), and its load makes
  % it again from that (loadobj), so that the loaded stream continues.
  %
  % Several streams go in a cell array, c = {a, b}, c{k} = s, then
  % rand (c{k}, ...): streams form no arrays, and [a, b], [a; b], cat,
  % repmat and x(k) = s are refused (Kiv_stream:concatenation; for [a, b]
  % and [a; b] Octave itself says only "Kiv_stream/horzcat method failed").
  %
  % In Octave, clear functions and clear all also clear the class: a stream
  % made before may then no longer draw or be assigned to (Octave's own
  % errors say "wrong type argument 'object'" or "private access"), but its
  % properties, its display and its State can always be read, and its State
  % continues it in a new stream: after t = Kiv_stream (); t.State = s.State,
  % t goes on where s was.
  %
  % Errors. A refused call (bad input, no memory, a device failure) leaves
  % the stream as it was, and so does Ctrl-C during a draw in Octave (in
  % MATLAB a draw cannot hear Ctrl-C: it runs to its end first). Each
  % refusal says what was wrong and what is expected, under an identifier:
  %   Kiv_stream:nargin   wrong inputs: their number or order (rand (3, s):
  %                       the stream comes first), an unknown option, seeds
  %                       together with 'Seed'
  %   :nargout            more outputs than the call gives
  %   :size, :class       a size; a class name or 'like' value
  %   :range              randi's range; randperm's n or k
  %   :seed, :degenerateSeed   a seed that is not a whole number from 0 to
  %                       2^32 - 1; seeds the generator cannot start from
  %   :streamIndex, :substream, :position   StreamIndex (and NumStreams,
  %                       StreamIndices) or Substream out of range; a
  %                       Position, or a draw, past 2^64 - 1
  %   :state              a State that is malformed, edited or damaged
  %   :type, :normalTransform   a generator other than 'mrg32k3a'; a
  %                       transform other than 'BoxMuller'
  %   :readOnly           an assignment to a property other than Substream,
  %                       Position, State
  %   :concatenation      an array of streams
  %   :population, :sampleSize, :replacement, :weights, :dim
  %                       randsample's n; randsample's and datasample's k,
  %                       replacement flag, weights (and randsample's
  %                       weights without replacement), datasample's dim
  %   :outOfMemory, :device, :setting   no memory for the result; a device
  %                       failure (the CUDA build); a malformed CPU_CUDA_*
  %                       setting
  %
  % From MATLAB's RandStream: code for the 'mrg32k3a' generator runs with
  % the class name changed (RandStream becomes Kiv_stream):
  %   Kiv_stream ('mrg32k3a', NAME, VALUE, ...)   the type first, then any of
  %       'Seed', x           a whole number from 0 to 2^32 - 1 (default 0),
  %                           through the one-seed map below; 'shuffle' (a
  %                           seed from the clock) is refused: pick a number
  %                           and write it down
  %       'StreamIndex', k    the stream (default 1)
  %       'Substream', j      the substream (default 1)
  %       'NormalTransform', 'BoxMuller'   the only transform of this class
  %   The type is 'mrg32k3a' or 'CombRecursive', names and types in any
  %   case. Kiv_stream ('mrg32k3a') is Seed 0, the stream of Kiv_stream (0);
  %   Kiv_stream () keeps the seeds [12345 12345 12345], and Seed reads []
  %   there. Seed vectors together with 'Seed' are refused.
  %   [s1, s2, ...] = Kiv_stream.create ('mrg32k3a', 'NumStreams', n,
  %           'StreamIndices', k, 'Seed', x, 'NormalTransform', 'BoxMuller')
  %       streams k (default 1:n) of the seed's family: stream k is
  %       Kiv_stream ('mrg32k3a', 'Seed', x, 'StreamIndex', k), whatever n
  %       is, and reads NumStreams n. m outputs take the first m of the
  %       streams (more outputs than streams are refused); one output the
  %       first, as in parfor or spmd: s = Kiv_stream.create ('mrg32k3a',
  %       'NumStreams', n, 'StreamIndices', i). StreamIndices outside 1 to
  %       n are refused.
  %   c = Kiv_stream.create (..., 'CellOutput', true)
  %       all of them in one 1-by-numel(k) cell (with one output only):
  %       streams form no arrays here, so cells hold several.
  %   randsample (s, ...) and datasample (s, ...) take MATLAB's forms and
  %   sample as MATLAB's do, from this stream's draws.
  %   randn makes its normal values by Box-Muller, which is none of
  %   MATLAB's transforms: 'Ziggurat', 'Polar' and 'Inversion' are refused,
  %   and NormalTransform reads 'BoxMuller'. The values are this package's,
  %   not MATLAB's: the same seed gives other numbers than RandStream does.
  %   RandStream.setGlobalStream has no counterpart: pass the stream to each
  %   call, rand (s, ...).
  %
  % Parallel tasks: one substream per task. Task i (1-based) makes its own
  % stream from the seeds inside the task and draws from substream i; the
  % pieces are then the same whichever worker runs which task. Octave's
  % parallel package cannot send classdef objects to its workers, so pass
  % the seeds (or a State array), never a stream made outside the task (the
  % parallel package refuses one itself, with "save_binary(): wrong type
  % argument 'object'" or "clone: invalid object"):
  %   pkg load parallel
  %   task = @(i) randn (Kiv_stream ([1 2 3], [4 5 6], 'Substream', i), 1000, 1);
  %   pieces = pararrayfun (4, task, 1:8, 'UniformOutput', false);
  % A task that starts its own piece again goes back to its own substream
  % with s.Substream = i (position 0 of substream i), not with reset (s).
  %
  % The CUDA build draws on the GPU and keeps memory between draws, shared
  % with the package's functions (README, "Building for a GPU"); clear
  % functions frees it.
  %
  % Example:
  %   s = Kiv_stream ([1 2 3], [4 5 6]);
  %   A = rand (s, 1000, 1000);       % any size
  %   B = randn (s, 3, 4, 'single');
  %   C = randi (s, [-5 5], 1, 10, 'int32');
  %   p = randperm (s, 10);
  %   lottery = randsample (s, 49, 6);
  %   [rows_taken, idx] = datasample (s, magic (4), 2);
  %   t = Kiv_stream (42);            % one seed
  %
  % The five-argument functions (Kiv_uniform_double, Kiv_normal_double,
  % Kiv_uniform_single, Kiv_normal_single) make the same sequence but spread
  % it over their matrix in an order of their own, so their matrices do not
  % hold it in order as a stream's draws do.
  %
  % How the values are defined, so that anyone can compute them again. The
  % generator is L'Ecuyer's MRG32k3a; the CPU build makes the values on all
  % CPU cores, the CUDA build on the GPU. Each seed word is first reduced
  % modulo its component's modulus (4294967087 for seed1, 4294944443 for
  % seed2), and a seed whose words are then all zero is refused. Stream k
  % starts (k - 1) * 2^127 steps after the seeds, its substream j
  % (j - 1) * 2^76 steps after the stream's start. rand gives the
  % generator's uniform value of each position; randn makes a pair of
  % values from positions p and p + 1 by Box-Muller, the sine member first,
  % from the position of the draw on; randi takes each position's combined
  % output z (1 <= z <= 4294967087): r = z - 1, accepted below the largest
  % multiple of the range's width w = imax - imin + 1, gives
  % imin + mod (r, w); randperm draws by randi's rule, as its help says;
  % randsample and datasample by randperm, randi and rand, as their help
  % says. Kiv_stream (seed) takes seed1 = seed2 = [floor(h / 65536),
  % mod(h, 65536), 12345], where h is the 32-bit finalizer of MurmurHash3
  % applied to seed (xor with h shifted right by 16, times 0x85ebca6b, xor
  % with h shifted right by 13, times 0xc2b2ae35, xor with h shifted right
  % by 16, all modulo 2^32). The State's check word is the 64-bit FNV-1a
  % hash of its first 10 words as 80 little-endian bytes.
  %
  % See also: Kiv_uniform_double, Kiv_normal_double.

  properties (Hidden, SetAccess = private)
    % The format version, the seeds, the stream index and the stream's start
    % state. Readable (though hidden) so that a stream's State can still be
    % read once Octave has cleared the class's functions.
    Words
    % The substream and the position in it: the part that moves.
    Place
  end

  properties (Dependent, SetAccess = private)
    Type
    Seed
    NumStreams
    StreamIndex
    NormalTransform
    Seed1
    Seed2
  end

  properties (Dependent)
    Substream
    Position
    State
  end

  methods
    function s = Kiv_stream (varargin)
      % Kiv_stream  A stream from seeds; see help Kiv_stream.
      %   s = Kiv_stream (), Kiv_stream (seed1, seed2), Kiv_stream (seed),
      %   Kiv_stream ('mrg32k3a', 'Seed', x, ...),
      %   Kiv_stream (..., 'StreamIndex', k, 'Substream', j)
      [s.Words, s.Place] = Kiv_stream_native ('create', varargin{:});
    end

    function reset (s, seed)
      % reset  Back to position 0 of substream 1.
      %   reset (s) keeps the seeds; reset (s, seed) seeds the stream anew
      %   from one seed, as Kiv_stream ('mrg32k3a', 'Seed', seed) does, in
      %   the same StreamIndex (and NumStreams). A task that must start its
      %   own substream j again sets s.Substream = j instead.
      if (nargin > 1)
        [s.Words, s.Place] = Kiv_stream_native ('reseed', s.Words, s.Place, seed);
      else
        s.Place = Kiv_stream_native ('substream', 1);
      end
    end

    function disp (s)
      % disp  The stream's seeds, stream index, substream and position,
      % with its Seed and NumStreams.
      fprintf ('  MRG32k3a random stream (Kiv_stream)\n');
      if (isempty (s.Seed))
        fprintf ('           Seed: []\n');
      else
        fprintf ('           Seed: %d\n', s.Seed);
      end
      fprintf ('          Seed1: [%d %d %d]\n', s.Seed1);
      fprintf ('          Seed2: [%d %d %d]\n', s.Seed2);
      fprintf ('    StreamIndex: %u\n', s.StreamIndex);
      fprintf ('     NumStreams: %u\n', s.NumStreams);
      fprintf ('      Substream: %d\n', s.Substream);
      fprintf ('       Position: %u\n', s.Position);
    end

    function display (s)
      % display  The stream under its name, as a variable is shown.
      fprintf ('%s =\n\n', inputname (1));
      disp (s);
      fprintf ('\n');
    end

    function value = get.Type (s)
      value = 'mrg32k3a';
    end

    function value = get.Seed (s)
      value = [];
      if (s.Words(15) ~= intmax ('uint64'))  % none: made from seed vectors
        value = double (s.Words(15));
      end
    end

    function value = get.NumStreams (s)
      value = s.Words(16);
    end

    function value = get.StreamIndex (s)
      value = s.Words(8);
    end

    function value = get.NormalTransform (s)
      value = 'BoxMuller';
    end

    function value = get.Seed1 (s)
      value = double (s.Words(2:4));
    end

    function value = get.Seed2 (s)
      value = double (s.Words(5:7));
    end

    function value = get.Substream (s)
      value = double (s.Place(1));
    end

    function set.Substream (s, value)
      s.Place = Kiv_stream_native ('substream', value);
    end

    function value = get.Position (s)
      value = s.Place(2);
    end

    function set.Position (s, value)
      s.Place = Kiv_stream_native ('position', s.Place, value);
    end

    function value = get.State (s)
      value = Kiv_stream_native ('get_state', s.Words, s.Place);
    end

    function set.State (s, value)
      [s.Words, s.Place] = Kiv_stream_native ('state', value);
    end

    % A stream is one object: Octave builds broken arrays of classdef
    % objects (a default element, "get: invalid object" later), so every
    % way of making an array is refused, and a cell holds several streams.
    function horzcat (varargin)
      % horzcat  Refused: keep several streams in a cell array, {a, b}.
      Kiv_stream.refuse_array ('[a, b]');
    end

    function vertcat (varargin)
      % vertcat  Refused: keep several streams in a cell array, {a; b}.
      Kiv_stream.refuse_array ('[a; b]');
    end

    function cat (varargin)
      % cat  Refused: keep several streams in a cell array, {a, b}.
      Kiv_stream.refuse_array ('cat');
    end

    function repmat (varargin)
      % repmat  Refused: keep several streams in a cell array, {a, b}.
      Kiv_stream.refuse_array ('repmat');
    end

    function s = subsasgn (s, index, value)
      % subsasgn  s.Substream, s.Position and s.State = value; x(k) = s is
      % refused (keep several streams in a cell array: c{k} = s).
      if (~strcmp (index(1).type, '.'))
        Kiv_stream.refuse_array ('x(k) = s');
      end
      % Only what users may assign: the built-in assignment, called from a
      % method, may reach the private properties in MATLAB.
      if (~any (strcmp (index(1).subs, {'Substream', 'Position', 'State'})))
        error ('Kiv_stream:readOnly', ...
               'Kiv_stream: only Substream, Position and State can be assigned; %s is read only or no property', ...
               index(1).subs);
      end
      s = builtin ('subsasgn', s, index, value);
    end

    function kept = saveobj (s)
      % saveobj  What MATLAB's save keeps of a stream: its State. (Octave
      % never calls it: save s.State there.)
      kept = struct ('State', s.State);
    end
  end

  methods (Static)
    function varargout = create (varargin)
      % create  Several streams of one seed, as RandStream.create makes them.
      %   [s1, s2, ...] = Kiv_stream.create ('mrg32k3a', 'NumStreams', n)
      %   s = Kiv_stream.create ('mrg32k3a', 'NumStreams', n, 'StreamIndices', k)
      %   c = Kiv_stream.create (..., 'CellOutput', true)   all of them in a cell
      %   Kiv_stream.create (..., 'Seed', x, 'NormalTransform', 'BoxMuller')
      % Stream k is Kiv_stream ('mrg32k3a', 'Seed', x, 'StreamIndex', k),
      % whatever n is; its NumStreams reads n. See help Kiv_stream.
      [rows, in_cell] = Kiv_stream_native ('streams', nargout, varargin{:});
      streams = cell (1, size (rows, 1));
      for k = 1:numel (streams)  % each row: the stream's words, then its place
        s = Kiv_stream ();
        s.Words = rows(k, 1:end - 2);
        s.Place = rows(k, end - 1:end);
        streams{k} = s;
      end
      if (in_cell)
        varargout = {streams};
      else
        varargout = streams;
      end
    end

    function s = loadobj (kept)
      % loadobj  A stream that MATLAB's load makes again from its State,
      % where the saved stream was.
      s = Kiv_stream ();
      s.State = kept.State;
    end
  end

  methods (Static, Hidden)
    function refuse_array (form)
      error ('Kiv_stream:concatenation', ...
             ['Kiv_stream: streams do not form arrays (%s); keep several streams in a cell array ' ...
              'instead: c = {a, b}, c{k} = s, then rand (c{k}, ...)'], form);
    end
  end
end
