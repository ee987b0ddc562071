## Tests of Kiv_uniform_double, run with: test Kiv_uniform_double (with the
## project's tests/octave folder on the path for the helpers).

%!shared s1, s2, scale
%! s1 = [12345 12345 12345];
%! s2 = [12345 12345 12345];
%! scale = hex2num ("3DF000000D10000B");  # the double nearest to 1/m1

%!test
%! Y = Kiv_uniform_double (128, 128, s1, s2, 0);
%! assert (size (Y), [128 128]);
%! assert (isa (Y, "double") && isreal (Y));
%! assert (Y(1), 545508589 * scale);       # the published first output
%! z = mrg32k3a_reference (s1, s2, 20);
%! assert (Y(1:20)(:), z * scale);          # np = 1: the sequence in order
%! assert (all (Y(:) > 0 & Y(:) <= 1));

%!test
%! ## np = 3: thread t of block 0 starts at position 3t; its second value follows 64 elements later.
%! Y = Kiv_uniform_double (16384, 3, s1, s2, 0);
%! assert (size (Y), [16384 3]);
%! z = mrg32k3a_reference (s1, s2, 7);
%! assert ([Y(1) Y(2) Y(3) Y(65) Y(129) Y(66)], z([1 4 7 2 3 5])' * scale);

%!test
%! Y = Kiv_uniform_double (64, 256, s1, s2, 0);
%! z = mrg32k3a_reference (s1, s2, 5);
%! assert (size (Y), [64 256]);
%! assert (Y(1:5)(:), z * scale);

%!test
%! assert (size (Kiv_uniform_double (0, 5, s1, s2, 0)), [0 5]);
%! assert (size (Kiv_uniform_double (-0.5, 5, s1, s2, 0)), [0 5]);
%! assert (Kiv_uniform_double (128.9, 128, s1, s2, 0), Kiv_uniform_double (128, 128, s1, s2, 0));

%!test
%! ## The same five arguments, the same matrix; other offsets, other numbers.
%! A = Kiv_uniform_double (256, 256, [1 2 3], [4 5 6], 777);
%! assert (Kiv_uniform_double (256, 256, [1 2 3], [4 5 6], 777), A);
%! assert (! isequal (Kiv_uniform_double (256, 256, [1 2 3], [4 5 6], 778), A));

%!test
%! ## Seed elements: truncated toward zero, then modulo 2^32.
%! base = Kiv_uniform_double (128, 128, [7 1 2], s2, 0);
%! assert (Kiv_uniform_double (128, 128, [4294967303 1 2], s2, 0), base);
%! assert (Kiv_uniform_double (128, 128, [-1 5 6], s2, 0), Kiv_uniform_double (128, 128, [4294967295 5 6], s2, 0));
%! assert (Kiv_uniform_double (128, 128, [4294967295.7 5 6], s2, 0), Kiv_uniform_double (128, 128, [4294967295 5 6], s2, 0));
%! assert (Kiv_uniform_double (128, 128, [12345.9 12345 12345], s2, 0), Kiv_uniform_double (128, 128, s1, s2, 0));
%! ## Only the first three elements count; one zero word or two are fine.
%! assert (Kiv_uniform_double (128, 128, [s1 99], s2, 0), Kiv_uniform_double (128, 128, s1, s2, 0));
%! assert (std (Kiv_uniform_double (128, 128, [0 0 1], [0 0 1], 0)(:)) > 0.2);

%!test
%! ## Every real numeric class, integers exactly.
%! base = Kiv_uniform_double (128, 128, [1 2 3], [4 5 6], 9);
%! assert (Kiv_uniform_double (128, 128, uint32 ([1 2 3]), int32 ([4 5 6]), 9), base);
%! assert (Kiv_uniform_double (int16 (128), uint8 (128), single ([1 2 3]), int64 ([4 5 6]), uint16 (9)), base);
%! assert (Kiv_uniform_double (128, 128, int32 ([-1 5 6]), s2, 0), Kiv_uniform_double (128, 128, [4294967295 5 6], s2, 0));
%! assert (Kiv_uniform_double (128, 128, uint64 ([4294967303 1 2]), s2, 0), Kiv_uniform_double (128, 128, [7 1 2], s2, 0));
%! assert (Kiv_uniform_double (128, 128, [1 2 3], [4 5 6], 1:1), Kiv_uniform_double (128, 128, [1 2 3], [4 5 6], 1));

%!test
%! ## A uint64 offset is exact beyond 2^53, checked against an independent skip-ahead.
%! at = uint64 (2^53) + uint64 (1);
%! Y = Kiv_uniform_double (128, 128, s1, s2, at);
%! assert (! isequal (Y, Kiv_uniform_double (128, 128, s1, s2, uint64 (2^53))));
%! assert (Y(1:3)(:), mrg32k3a_skip_reference (s1, s2, at, 3) * scale);
%! top = intmax ("uint64");   # 2^64 - 1: bit 63 ignored, so 2^63 - 1
%! assert (Kiv_uniform_double (128, 128, s1, s2, top)(1), mrg32k3a_skip_reference (s1, s2, top - bitshift (uint64 (1), 63), 1) * scale);

%!test
%! ## The offset skips positions: bit 63 is ignored, and 1e19 is exactly 10^19 = 2^63 + 776627963145224192.
%! z = mrg32k3a_reference (s1, s2, 6);
%! assert (Kiv_uniform_double (128, 128, s1, s2, 5)(1), z(6) * scale);
%! assert (Kiv_uniform_double (128, 128, s1, s2, 2^63), Kiv_uniform_double (128, 128, s1, s2, 0));
%! assert (Kiv_uniform_double (128, 128, s1, s2, 1e19), Kiv_uniform_double (128, 128, s1, s2, 776627963145224192));
%! assert (! isequal (Kiv_uniform_double (128, 128, s1, s2, 1e19), Kiv_uniform_double (128, 128, s1, s2, 0)));

%!test
%! ## Pieces of one sequence: offset m*n continues where offset 0 ended (np = 1 keeps sequence order).
%! z = mrg32k3a_reference (s1, s2, 16390);
%! assert (Kiv_uniform_double (128, 128, s1, s2, 0)(end), z(16384) * scale);
%! assert (Kiv_uniform_double (128, 128, s1, s2, 16384)(1:6)(:), z(16385:16390) * scale);

%!test
%! ## The exact text of the size rule; the function's name comes first.
%! assert_refused (@Kiv_uniform_double, "Kiv_uniform_double:multiple", ["Kiv_uniform_double: m*n need to be a multiple of 64*256. With m = 100, n = 4096 would do (n a multiple of 4096); for any size, draw from a stream: s = Kiv_stream (seed1, seed2) gives rand (s, m, n) and randn (s, m, n) (help Kiv_stream)."], 100, 100, s1, s2, 0);

%!assert (! isempty (strfind (get_help_text ("Kiv_uniform_double"), "multiple of 16384")))

## Refused inputs: each raises its own error and Octave goes on.
%!error id=Kiv_uniform_double:nargin Kiv_uniform_double (128, 128, s1, s2)
%!error id=Kiv_uniform_double:nargin Kiv_uniform_double ()
%!error id=Kiv_uniform_double:nargin Kiv_uniform_double (128, 128, s1, s2, 0, 0)
%!error id=Kiv_uniform_double:nargout [a, b] = Kiv_uniform_double (128, 128, s1, s2, 0)
%!error <m must be finite> Kiv_uniform_double (NaN, 128, s1, s2, 0)
%!error <n must be finite> Kiv_uniform_double (128, Inf, s1, s2, 0)
%!error <m must not be negative> Kiv_uniform_double (-1, 16384, s1, s2, 0)
%!error <m must not be negative> Kiv_uniform_double (int8 (-1), 16384, s1, s2, 0)
%!error <m must be a scalar, got 2 elements> Kiv_uniform_double ([128 1], 128, s1, s2, 0)
%!error <m must be numeric .*got a value of class char> Kiv_uniform_double ("a", 128, s1, s2, 0)
%!error <n must be numeric .*class logical> Kiv_uniform_double (16384, true, s1, s2, 0)
%!error id=Kiv_uniform_double:size Kiv_uniform_double ([], 128, s1, s2, 0)
%!error id=Kiv_uniform_double:size Kiv_uniform_double ({128}, 128, s1, s2, 0)
%!error id=Kiv_uniform_double:tooLarge Kiv_uniform_double (65536, 65536, s1, s2, 0)
%!error id=Kiv_uniform_double:tooLarge Kiv_uniform_double (3e9, 0, s1, s2, 0)
%!error id=Kiv_uniform_double:tooLarge Kiv_uniform_double (uint64 (2^31), 0, s1, s2, 0)
%!error <seed1 must have at least 3 elements, got 2> Kiv_uniform_double (128, 128, [1 2], s2, 0)
%!error <seed2 must be real> Kiv_uniform_double (128, 128, s1, [1 2 3] + 1i, 0)
%!error <seed1 must be a full array> Kiv_uniform_double (128, 128, sparse ([1 2 3]), s2, 0)
%!error <seed2 must be numeric .*class struct> Kiv_uniform_double (128, 128, s1, struct ("a", 1), 0)
%!error <seed2\(2\) must be finite> Kiv_uniform_double (128, 128, s1, [1 NaN 3], 0)
%!error <seed1\(3\) must be finite> Kiv_uniform_double (128, 128, [1 2 -Inf], s2, 0)
%!error id=Kiv_uniform_double:seed Kiv_uniform_double (128, 128, [1 2 1e30], s2, 0)
%!error <seed1 must have a word that is not zero modulo 4294967087> Kiv_uniform_double (128, 128, [0 0 0], s2, 0)
%!error <seed1 must have a word that is not zero modulo 4294967087> Kiv_uniform_double (128, 128, [4294967087 0 4294967296], s2, 0)
%!error <seed2 must have a word that is not zero modulo 4294944443> Kiv_uniform_double (128, 128, s1, [4294944443 4294944443 4294944443], 0)
%!error <seed2 must have a word that is not zero modulo 4294944443> Kiv_uniform_double (128, 128, s1, uint32 ([0 0 0]), 0)
%!error id=Kiv_uniform_double:degenerateSeed Kiv_uniform_double (128, 128, [4294967087 4294967087 4294967087], [4294944443 4294944443 4294944443], 0)
%!error <offset must be finite> Kiv_uniform_double (128, 128, s1, s2, NaN)
%!error <offset must be finite> Kiv_uniform_double (128, 128, s1, s2, Inf)
%!error <offset must not be negative> Kiv_uniform_double (128, 128, s1, s2, -1)
%!error <offset must not be negative> Kiv_uniform_double (128, 128, s1, s2, int64 (-1))
%!error <offset must be below 2\^64> Kiv_uniform_double (128, 128, s1, s2, 2^64)
%!error <offset must be a scalar> Kiv_uniform_double (128, 128, s1, s2, [7 1])
%!error id=Kiv_uniform_double:offset Kiv_uniform_double (128, 128, s1, s2, 1 + 2i)
