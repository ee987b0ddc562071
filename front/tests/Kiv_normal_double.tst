## Tests of Kiv_normal_double, run with: test Kiv_normal_double (with the
## project's tests/octave folder on the path for the helpers).

%!function [s, c] = box_muller (z1, z2)
%!  S = hex2num ("3DF000000D10000B");  # radius scale, nearest to 1/m1
%!  A = hex2num ("3E1921FB68C8EB59");  # angle scale, 2*pi*S
%!  r = sqrt (log (z1 * S) * -2);
%!  s = r .* sin (z2 * A);
%!  c = r .* cos (z2 * A);
%!endfunction

%!shared s1, s2
%! s1 = [12345 12345 12345];
%! s2 = [12345 12345 12345];

%!test
%! ## np = 1: thread t takes its radius from position t and its angle from t + 1.
%! Y = Kiv_normal_double (128, 128, s1, s2, 0);
%! assert (size (Y), [128 128]);
%! assert (isa (Y, "double") && isreal (Y));
%! z = mrg32k3a_reference (s1, s2, 11);
%! assert (Y(1:10)(:), box_muller (z(1:10), z(2:11)), 1e-14);

%!test
%! ## np = 2: the sine and cosine members of one pair lie 64 elements apart.
%! Y = Kiv_normal_double (128, 256, s1, s2, 0);
%! z = mrg32k3a_reference (s1, s2, 8);
%! [s, c] = box_muller (z([1 3 5 7]), z([2 4 6 8]));
%! assert (Y(1:4)(:), s, 1e-14);
%! assert (Y(65:68)(:), c, 1e-14);

%!test
%! Y = Kiv_normal_double (1024, 1024, [1 2 3], [4 5 6], 0);
%! assert (abs (mean (Y(:))) < 5e-3);
%! assert (abs (std (Y(:)) - 1) < 5e-3);
%! assert (max (abs (Y(:))) < 6.67);
%! assert (Kiv_normal_double (1024, 1024, [1 2 3], [4 5 6], 0), Y);

%!test
%! assert (size (Kiv_normal_double (0, 5, s1, s2, 0)), [0 5]);
%! assert (Kiv_normal_double (128.9, 128, s1, s2, 0), Kiv_normal_double (128, 128, s1, s2, 0));
%! assert (Kiv_normal_double (128, 128, s1, s2, 2^63), Kiv_normal_double (128, 128, s1, s2, 0));
%! assert (Kiv_normal_double (128, 128, [4294967296 1 2], s2, 0), Kiv_normal_double (128, 128, [0 1 2], s2, 0));
%! assert (Kiv_normal_double (128, 128, uint32 (s1), int64 (s2), uint64 (5)), Kiv_normal_double (128, 128, s1, s2, 5));

%!test
%! ## The exact text of the size rule; the function's name comes first.
%! assert_refused (@Kiv_normal_double, "Kiv_normal_double:multiple", ["Kiv_normal_double: m*n need to be a multiple of 64*256. With m = 100, n = 4096 would do (n a multiple of 4096); for any size, draw from a stream: s = Kiv_stream (seed1, seed2) gives rand (s, m, n) and randn (s, m, n) (help Kiv_stream)."], 100, 100, s1, s2, 0);

%!test
%! ## An odd count per thread warns once per load, under its own identifier, while the warning is on.
%! id = "Kiv_normal_double:sharedPositions";
%! state = warning ("query", id);
%! unwind_protect
%!   clear Kiv_normal_double
%!   warning ("off", id);
%!   lastwarn ("");
%!   Kiv_normal_double (128, 128, [1 2 3], [4 5 6], 0);
%!   assert (lastwarn (), "");
%!   warning ("on", id);
%!   [message, identifier] = lastwarn ();
%!   Kiv_normal_double (16384, 3, [1 2 3], [4 5 6], 0);
%!   [message, identifier] = lastwarn ();
%!   assert (identifier, id);
%!   assert (! isempty (strfind (message, "multiple of 32768")), message);
%!   assert (! isempty (strfind (message, 'warning ("off", "Kiv_normal_double:sharedPositions") silences')), message);
%!   lastwarn ("");
%!   Kiv_normal_double (128, 128, [1 2 3], [4 5 6], 0);
%!   assert (lastwarn (), "");   # once
%!   clear Kiv_normal_double
%!   Kiv_normal_double (128, 256, [1 2 3], [4 5 6], 0);
%!   assert (lastwarn (), "");   # even counts: no warning
%! unwind_protect_cleanup
%!   warning (state.state, id);
%! end_unwind_protect

%!assert (! isempty (strfind (get_help_text ("Kiv_normal_double"), "multiple of 16384")))

%!error id=Kiv_normal_double:nargin Kiv_normal_double (128, 128, s1)
%!error id=Kiv_normal_double:size Kiv_normal_double (NaN, 128, s1, s2, 0)
%!error id=Kiv_normal_double:tooLarge Kiv_normal_double (65536, 65536, s1, s2, 0)
%!error id=Kiv_normal_double:seed Kiv_normal_double (128, 128, [1 2], s2, 0)
%!error id=Kiv_normal_double:degenerateSeed Kiv_normal_double (128, 128, [0 0 0], s2, 0)
%!error id=Kiv_normal_double:degenerateSeed Kiv_normal_double (128, 128, s1, [0 4294944443 0], 0)
%!error id=Kiv_normal_double:nargin Kiv_normal_double (128, 128, s1, s2, 0, 1)
%!error id=Kiv_normal_double:offset Kiv_normal_double (128, 128, s1, s2, [1 2])
%!error id=Kiv_normal_double:offset Kiv_normal_double (128, 128, s1, s2, -5)
