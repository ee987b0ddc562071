% Calls the native Octave functions, shows what came back with full
% precision, and draws the histograms of a uniform and a normal matrix
% against their densities.
% Run as: octave-cli --norc --no-history examples/octave_demo.m <folder of the functions> <picture file>
args = argv ();
addpath (args{1});
picture = args{2};

seed1 = [12345 12345 12345];
seed2 = [12345 12345 12345];
function show (name, Y)
  printf ("%s: %d-by-%d %s\n  mean %.17g, variance %.17g\n  min %.17g, max %.17g\n", name, rows (Y), columns (Y),
          class (Y), mean (Y(:)), var (Y(:)), min (Y(:)), max (Y(:)));
  printf ("  first values: %s\n", sprintf ("%.17g ", Y(1:4)));
endfunction

U = Kiv_uniform_double (1024, 1024, seed1, seed2, 0);
show ("Kiv_uniform_double (1024, 1024, seed1, seed2, 0)", U);
N = Kiv_normal_double (1024, 1024, seed1, seed2, 0);
show ("Kiv_normal_double (1024, 1024, seed1, seed2, 0)", N);
S = Kiv_normal_single (1024, 1024, seed1, seed2, 0);
show ("Kiv_normal_single (1024, 1024, seed1, seed2, 0)", S);
next = Kiv_uniform_double (1024, 1024, seed1, seed2, numel (U));
show ("Kiv_uniform_double (1024, 1024, seed1, seed2, 1048576), the next piece", next);
printf ("same arguments, same matrix: %d\n", isequal (U, Kiv_uniform_double (1024, 1024, seed1, seed2, 0)));
try
  Kiv_uniform_double (100, 100, seed1, seed2, 0);
catch err
  printf ("Kiv_uniform_double (100, 100, ...) is refused: %s (%s)\n", err.message, err.identifier);
end_try_catch

warning ("off", "Octave:gnuplot-graphics");  # the toolkit that draws without a display
graphics_toolkit ("gnuplot");
figure ("visible", "off", "position", [0 0 1000 420]);
subplot (1, 2, 1);
[counts, centres] = hist (U(:), 50, 1 / (1 / 50));   # normalised to a density
bar (centres, counts, 1, "facecolor", [0.6 0.75 0.9], "edgecolor", "none");
hold on;
plot ([0 1], [1 1], "r-", "linewidth", 2);
axis ([0 1 0.97 1.03]);   # the deviations from the flat density
title ("Kiv_uniform_double (1024, 1024, ...): 2^20 values", "interpreter", "none");
legend ("histogram", "density 1", "location", "southoutside");
subplot (1, 2, 2);
width = 0.1;
[counts, centres] = hist (N(:), -5:width:5, 1 / width);
bar (centres, counts, 1, "facecolor", [0.6 0.75 0.9], "edgecolor", "none");
hold on;
x = linspace (-5, 5, 400);
plot (x, exp (-x .^ 2 / 2) / sqrt (2 * pi), "r-", "linewidth", 2);
axis ([-5 5 0 0.45]);
title ("Kiv_normal_double (1024, 1024, ...): 2^20 values", "interpreter", "none");
legend ("histogram", "standard normal density");
print (picture, "-dpng", "-r100");
printf ("histograms against their densities: %s\n", picture);
