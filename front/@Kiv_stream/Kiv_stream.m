classdef Kiv_stream < handle
  % Kiv_stream  A stream of MRG32k3a random numbers: rand, randn and randi of any size.
  %
  %   s = Kiv_stream ()                 both seeds [12345 12345 12345]
  %   s = Kiv_stream (seed1, seed2)     two seeds of three numbers each
  %   s = Kiv_stream (..., 'StreamIndex', k, 'Substream', j)
  %
  %   Y = rand (s, ...)    uniform values in (0, 1] (single: (0, 1))
  %   Y = randn (s, ...)   standard normal values
  %   Y = randi (s, imax, ...), randi (s, [imin imax], ...)   integers
  %   reset (s)            back to position 0 of substream 1
  %
  % Sizes as rand takes them: rand (s) is 1-by-1, rand (s, n) n-by-n,
  % rand (s, m, n, p, ...) and rand (s, [m n p ...]) any shape; negative
  % sizes count as 0. A class name may follow: 'double' (the default),
  % 'single', or 'like', x; randi also takes the integer classes ('int8'
  % ... 'uint64').
  %
  % The values are those of L'Ecuyer's MRG32k3a generator, made on all CPU
  % cores (or on the GPU of the CUDA build), identical on every machine for
  % rand and randi; normal values may differ in the last bits between a GPU
  % and a CPU. The CUDA build keeps GPU memory for draws (up to
  % min(256 MiB, 1/16 of the GPU's memory)) and 32 MiB of host memory for
  % copying them back, shared with the package's functions; clear functions
  % frees both.
  %
  % Seeds: seed1 and seed2 take three whole numbers each, of any real
  % numeric class, for example [1 2 3] and [4 5 6]. Write them down with
  % your results: the same seeds give the same numbers again. Seeds that
  % the generator cannot start from (all zeros, for one) are refused.
  %
  % Streams and substreams: a stream (StreamIndex 1 to 2^63) is a stretch
  % of 2^127 values of the generator's one long sequence, and each of its
  % substreams (Substream 1 to 2^51) a stretch of 2^76 values of that, so
  % no two of them share a value; pass them as uint64 above 2^53. Inside a
  % substream the stream is at a position (Position, 0 at the substream's
  % start): a draw returns the next values, in order, down the columns of
  % its result, and moves the position on by their number, so
  % rand (s, 1, a) followed by rand (s, 1, b) equals rand (t, 1, a + b) for
  % a new stream t made with the same arguments (t = s only names the same
  % stream). randn takes one position for each value (an odd count one
  % more). randi gives every integer of its range exactly the same chance,
  % and for that skips a few positions (for most ranges almost never; about
  % half of them for ranges of just over 2^31 values). Ranges of more than
  % 4294967087 values, and bounds the result's class cannot hold exactly,
  % are refused.
  %
  % Properties:
  %   StreamIndex   the stream, uint64 (read only)
  %   Substream     the substream; assigning j moves to its position 0
  %   Position      the position in the substream, uint64 from 0 to 2^64 - 1;
  %                 assign to seek. A draw that would move it past 2^64 - 1
  %                 is refused.
  %   Seed1, Seed2  the reduced seeds (read only)
  %   State         a uint64 row of 11 words: the format version (2), the
  %                 seeds (6 words), the stream index, the substream, the
  %                 position, and a check word, the 64-bit FNV-1a hash of
  %                 the first 10 words as 80 little-endian bytes. Assigning
  %                 it to any Kiv_stream makes that stream continue exactly
  %                 where the first one was; a State whose check word does
  %                 not match (edited or damaged) is refused, and one of
  %                 version 1 (the first 10 words, from earlier releases)
  %                 is still taken. Save the State array, not the object
  %                 (Octave 7 cannot save classdef objects):
  %                   s = Kiv_stream ([1 2 3], [4 5 6]); rand (s, 1, 5);
  %                   state = s.State; save -v7 state.mat state
  %                   load state.mat; t = Kiv_stream (); t.State = state;
  %
  % A refused call (bad input, no memory, a device failure) leaves the
  % stream as it was, and so does Ctrl-C during a draw with the native
  % Octave functions (a MEX draw, in MATLAB, runs to its end first). Errors:
  % Kiv_stream:nargin, :size, :class, :range, :seed, :degenerateSeed,
  % :streamIndex, :substream, :position, :state, :outOfMemory, :device,
  % :setting (a malformed CPU_CUDA_* setting).
  %
  % Parallel tasks: one substream per task. Task i (1-based) makes its own
  % stream from the seeds inside the task and draws from substream i; the
  % pieces are then the same whichever worker runs which task. Octave's
  % parallel package cannot send classdef objects to its workers, so pass
  % the seeds (or a State array), never a stream made outside the task:
  %   pkg load parallel
  %   task = @(i) randn (Kiv_stream ([1 2 3], [4 5 6], 'Substream', i), 1000, 1);
  %   pieces = pararrayfun (4, task, 1:8, 'UniformOutput', false);
  %
  % Example:
  %   s = Kiv_stream ([1 2 3], [4 5 6]);
  %   A = rand (s, 1000, 1000);       % any size
  %   B = randn (s, 3, 4, 'single');
  %   C = randi (s, [-5 5], 1, 10, 'int32');
  %
  % The five-argument functions (Kiv_uniform_double, Kiv_normal_double,
  % Kiv_uniform_single, Kiv_normal_single) make the same sequence but spread
  % it over their matrix in an order of their own, so their matrices do not
  % hold it in order as a stream's draws do.
  %
  % How the values are defined: each seed word is first reduced modulo its
  % component's modulus (4294967087 for seed1, 4294944443 for seed2), and a
  % seed whose words are then all zero is refused. Stream k starts
  % (k - 1) * 2^127 steps after the seeds, its substream j (j - 1) * 2^76
  % steps after the stream's start. rand gives the generator's uniform value
  % of each position; randn makes a pair of values from positions p and
  % p + 1 by Box-Muller, the sine member first, from the position of the
  % draw on; randi takes each position's combined output z
  % (1 <= z <= 4294967087): r = z - 1, accepted below the largest multiple
  % of the range's width w = imax - imin + 1, gives imin + mod (r, w).
  %
  % See also: Kiv_uniform_double, Kiv_normal_double.

  properties (Access = private)
    % The format version, the seeds, the stream index and the stream's start state.
    Words
    % The substream and the position in it: the part that moves.
    Place
  end

  properties (Dependent, SetAccess = private)
    StreamIndex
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
      %   s = Kiv_stream (), Kiv_stream (seed1, seed2),
      %   Kiv_stream (..., 'StreamIndex', k, 'Substream', j)
      seed1 = [12345 12345 12345];
      seed2 = [12345 12345 12345];
      options = varargin;
      if (numel (options) >= 2 && ~ischar (options{1}))
        seed1 = options{1};
        seed2 = options{2};
        options = options(3:end);
      end
      if (numel (options) == 1 && ~ischar (options{1}))
        error ('Kiv_stream:nargin', 'Kiv_stream: expected no seeds or both seed1 and seed2');
      end
      index = 1;
      substream = 1;
      if (mod (numel (options), 2) ~= 0)
        error ('Kiv_stream:nargin', 'Kiv_stream: options come in pairs: ''StreamIndex'', k, ''Substream'', j');
      end
      for k = 1:2:numel (options)
        name = options{k};
        if (ischar (name) && strcmpi (name, 'StreamIndex'))
          index = options{k + 1};
        elseif (ischar (name) && strcmpi (name, 'Substream'))
          substream = options{k + 1};
        else
          error ('Kiv_stream:nargin', 'Kiv_stream: unknown option; expected ''StreamIndex'' or ''Substream''');
        end
      end
      [s.Words, s.Place] = Kiv_stream_native ('create', seed1, seed2, index, substream);
    end

    function Y = rand (s, varargin)
      % rand  Uniform values of the stream, in (0, 1] ((0, 1) for single).
      %   Y = rand (s), rand (s, n), rand (s, m, n, ...), rand (s, [m n ...]),
      %   each optionally followed by 'double', 'single' or 'like', x.
      %   Element i (column-major, 1-based) holds position Position + i - 1.
      [Y, s.Place] = Kiv_stream_native ('rand', s.Words, s.Place, varargin{:});
    end

    function Y = randn (s, varargin)
      % randn  Standard normal values of the stream (Box-Muller).
      %   Sizes and classes as for rand. Each value takes one position,
      %   an odd count one more: a call of c values moves Position on by
      %   c rounded up to even.
      [Y, s.Place] = Kiv_stream_native ('randn', s.Words, s.Place, varargin{:});
    end

    function Y = randi (s, range, varargin)
      % randi  Uniform integers of the stream.
      %   Y = randi (s, imax, ...) in 1 .. imax, randi (s, [imin imax], ...)
      %   in imin .. imax, with sizes as for rand and a class 'double'
      %   (the default), 'single', 'int8' ... 'uint64' or 'like', x.
      %   Each value takes one position; the few positions that would
      %   favour some integers are skipped (see help Kiv_stream), and
      %   Position moves on by all it used.
      if (nargin < 2)
        error ('Kiv_stream:nargin', 'Kiv_stream: randi needs a range: randi (s, imax, ...) or randi (s, [imin imax], ...)');
      end
      [Y, s.Place] = Kiv_stream_native ('randi', s.Words, s.Place, range, varargin{:});
    end

    function reset (s)
      % reset  Back to position 0 of substream 1.
      s.Place = Kiv_stream_native ('substream', 1);
    end

    function value = get.StreamIndex (s)
      value = s.Words(8);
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
  end
end
