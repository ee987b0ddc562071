## Tests of Kiv_uniform_single, run with: test Kiv_uniform_single (with the
## project's tests/octave folder on the path for the helpers).

%!shared s1, s2
%! s1 = [12345 12345 12345];
%! s2 = [12345 12345 12345];

%!test
%! ## z rounded to the nearest single, times 2^-32 (exact): the sequence in order for np = 1.
%! Y = Kiv_uniform_single (128, 128, s1, s2, 0);
%! assert (size (Y), [128 128]);
%! assert (isa (Y, "single") && isreal (Y));
%! z = mrg32k3a_reference (s1, s2, 20);
%! assert (Y(1:20)(:), single (z) * single (2^-32));
%! assert (all (Y(:) > 0 & Y(:) < 1));

%!test
%! ## np = 3: the same interleaving as the double function, the same positions.
%! Y = Kiv_uniform_single (16384, 3, s1, s2, 7);
%! z = mrg32k3a_reference (s1, s2, 14);
%! assert ([Y(1) Y(2) Y(65) Y(129) Y(66)], single (z([8 11 9 10 12])') * single (2^-32));
%! assert (size (Kiv_uniform_single (0, 5, s1, s2, 0)), [0 5]);
%! assert (class (Kiv_uniform_single (0, 5, s1, s2, 0)), "single");

%!test
%! assert (Kiv_uniform_single (128, 128, int32 (s1), uint64 (s2), uint64 (2^53) + uint64 (1)), Kiv_uniform_single (128, 128, s1, s2, uint64 (2^53) + uint64 (1)));
%! assert (! isequal (Kiv_uniform_single (128, 128, s1, s2, uint64 (2^53) + uint64 (1)), Kiv_uniform_single (128, 128, s1, s2, uint64 (2^53))));

%!assert (! isempty (strfind (get_help_text ("Kiv_uniform_single"), "single")))

%!error <Kiv_uniform_single: m\*n need to be a multiple of 64\*256> Kiv_uniform_single (100, 100, s1, s2, 0)
%!error id=Kiv_uniform_single:multiple Kiv_uniform_single (100, 100, s1, s2, 0)
%!error id=Kiv_uniform_single:nargin Kiv_uniform_single (128, 128, s1, s2)
%!error id=Kiv_uniform_single:seed Kiv_uniform_single (128, 128, "abc", s2, 0)
%!error id=Kiv_uniform_single:degenerateSeed Kiv_uniform_single (128, 128, s1, [0 0 0], 0)
%!error id=Kiv_uniform_single:offset Kiv_uniform_single (128, 128, s1, s2, -1)
