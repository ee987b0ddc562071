## Tests of Kiv_normal_single, run with: test Kiv_normal_single (with the
## project's tests/octave folder on the path for the helpers).

%!function [s, c] = box_muller_single (z1, z2)
%!  A = typecast (uint32 (hex2dec ("30C90FDB")), "single");  # 2*pi*2^-32 in single
%!  r = sqrt (log (single (z1) * single (2^-32)) * single (-2));
%!  s = r .* sin (single (z2) * A);
%!  c = r .* cos (single (z2) * A);
%!endfunction

%!shared s1, s2
%! s1 = [12345 12345 12345];
%! s2 = [12345 12345 12345];

%!test
%! ## np = 2: the sine and cosine members of one pair lie 64 elements apart.
%! Y = Kiv_normal_single (128, 256, s1, s2, 0);
%! assert (isa (Y, "single") && isreal (Y));
%! assert (size (Y), [128 256]);
%! z = mrg32k3a_reference (s1, s2, 8);
%! [s, c] = box_muller_single (z([1 3 5 7]), z([2 4 6 8]));
%! assert (Y(1:4)(:), s, -1e-5);   # Octave's own single-precision functions: a few ulp
%! assert (Y(65:68)(:), c, -1e-5);

%!test
%! Y = Kiv_normal_single (1024, 1024, [1 2 3], [4 5 6], 0);
%! assert (abs (mean (Y(:))) < 5e-3);
%! assert (abs (std (Y(:)) - 1) < 5e-3);
%! assert (all (Y(:) != 0) && max (abs (Y(:))) < 6.67);
%! assert (Kiv_normal_single (1024, 1024, [1 2 3], [4 5 6], 0), Y);
%! assert (size (Kiv_normal_single (0, 5, s1, s2, 0)), [0 5]);

%!test
%! ## An odd count per thread warns once per load, under its own identifier, while the warning is on.
%! id = "Kiv_normal_single:sharedPositions";
%! state = warning ("query", id);
%! unwind_protect
%!   clear Kiv_normal_single
%!   warning ("off", id);
%!   lastwarn ("");
%!   Kiv_normal_single (128, 128, [1 2 3], [4 5 6], 0);
%!   assert (lastwarn (), "");
%!   warning ("on", id);
%!   [message, identifier] = lastwarn ();
%!   Kiv_normal_single (16384, 3, [1 2 3], [4 5 6], 0);
%!   [message, identifier] = lastwarn ();
%!   assert (identifier, id);
%!   assert (! isempty (strfind (message, "multiple of 32768")), message);
%!   lastwarn ("");
%!   Kiv_normal_single (128, 128, [1 2 3], [4 5 6], 0);
%!   assert (lastwarn (), "");   # once
%!   clear Kiv_normal_single
%!   Kiv_normal_single (128, 256, [1 2 3], [4 5 6], 0);
%!   assert (lastwarn (), "");   # even counts: no warning
%! unwind_protect_cleanup
%!   warning (state.state, id);
%! end_unwind_protect

%!assert (! isempty (strfind (get_help_text ("Kiv_normal_single"), "single")))

%!error id=Kiv_normal_single:multiple Kiv_normal_single (100, 100, s1, s2, 0)
%!error id=Kiv_normal_single:nargout [a, b] = Kiv_normal_single (128, 128, s1, s2, 0)
%!error id=Kiv_normal_single:size Kiv_normal_single ([128 128], 128, s1, s2, 0)
%!error id=Kiv_normal_single:degenerateSeed Kiv_normal_single (128, 128, [0 0 0], s2, 0)
