% Calls the native Octave functions and a stream, shows what came back
% with full precision, and draws the histograms of a uniform and a normal
% matrix against their densities.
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
s = Kiv_stream (seed1, seed2);
show ("rand (Kiv_stream (seed1, seed2), 1000, 1000), any size", rand (s, 1000, 1000));
show ("randi (s, [1 6], 3, 4), the stream's next values", randi (s, [1 6], 3, 4));
try
  Kiv_uniform_double (100, 100, seed1, seed2, 0);
catch err
  printf ("Kiv_uniform_double (100, 100, ...) is refused: %s (%s)\n", err.message, err.identifier);
end_try_catch

warning ("off", "Octave:gnuplot-graphics");  # the toolkit that draws without a display
graphics_toolkit ("gnuplot");
seeds = sprintf ("seed1 = seed2 = [%d %d %d], offset 0", seed1);
figure ("visible", "off", "position", [0 0 1000 440]);

## Uniform: a histogram of k bins of N values, whose relative deviations from
## the flat density 1 have a standard deviation of sqrt ((k - 1) / N); the
## band of two of them is shaded. The axis is zoomed around 1, and says so.
subplot (1, 2, 1);
bins = 50;
values = numel (U);
[counts, centres] = hist (U(:), bins, bins);   # normalised to a density
band = 2 * sqrt ((bins - 1) / values);
fill ([0 1 1 0], [1 - band, 1 - band, 1 + band, 1 + band], [0.85 0.85 0.85], "edgecolor", "none");
hold on;
edges = linspace (0, 1, bins + 1);
stairs (edges, [counts, counts(end)], "color", [0.2 0.4 0.8]);   # outlines: the band shows through
plot ([0 1], [1 1], "r-", "linewidth", 2);
axis ([0 1, 1 - 2.5 * band, 1 + 5 * band]);   # room above for the legend
xlabel ("value");
ylabel ("density (axis zoomed around 1)");
title (sprintf ("Kiv_uniform_double (1024, 1024, ...): 2^20 values\\n%s", seeds), "interpreter", "none");
legend ({"1 +- 2 sqrt((k - 1)/N), N = 2^20", "histogram, k = 50 bins", "density 1"}, "location", "north",
        "interpreter", "none");

subplot (1, 2, 2);
width = 0.1;
[counts, centres] = hist (N(:), -5:width:5, 1 / width);
bar (centres, counts, 1, "facecolor", [0.6 0.75 0.9], "edgecolor", "none");
hold on;
x = linspace (-5, 5, 400);
plot (x, exp (-x .^ 2 / 2) / sqrt (2 * pi), "r-", "linewidth", 2);
axis ([-5 5 0 0.5]);
xlabel ("value");
ylabel ("density");
title (sprintf ("Kiv_normal_double (1024, 1024, ...): 2^20 values\\n%s", seeds), "interpreter", "none");
legend ({"histogram, bins of 0.1", "standard normal density"}, "location", "northeast", "interpreter", "none");
print (picture, "-dpng", "-r100");
printf ("histograms against their densities: %s\n", picture);
