% Calls the native Octave functions and shows what came back.
% Run as: octave-cli --norc --no-history examples/octave_demo.m <folder of the functions>
args = argv ();
addpath (args{1});

seed1 = [12345 12345 12345];
seed2 = [12345 12345 12345];
function show (name, Y)
  printf ("%s: %d-by-%d %s, mean %.6f, variance %.6f, min %.6g, max %.6g\n", name, rows (Y), columns (Y), class (Y),
          mean (Y(:)), var (Y(:)), min (Y(:)), max (Y(:)));
  printf ("  first values: %s\n", sprintf ("%.10f ", Y(1:6)));
endfunction

U = Kiv_uniform_double (1024, 1024, seed1, seed2, 0);
show ("Kiv_uniform_double (1024, 1024, seed1, seed2, 0)", U);
N = Kiv_normal_double (1024, 1024, seed1, seed2, 0);
show ("Kiv_normal_double (1024, 1024, seed1, seed2, 0)", N);
next = Kiv_uniform_double (1024, 1024, seed1, seed2, numel (U));
show ("Kiv_uniform_double (1024, 1024, seed1, seed2, 1048576), the next piece", next);
printf ("same arguments, same matrix: %d\n", isequal (U, Kiv_uniform_double (1024, 1024, seed1, seed2, 0)));
try
  Kiv_uniform_double (100, 100, seed1, seed2, 0);
catch err
  printf ("Kiv_uniform_double (100, 100, ...) is refused: %s\n", err.message);
end_try_catch
