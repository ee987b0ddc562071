% Times the .oct functions and the MEX functions against Octave's own rand,
% randn and zeros in the same run, at 4096 x 4096 and in a loop of 1000
% calls at 128 x 128, and prints the ratios. kiv_front_only is a whole .oct
% call without its launch, kiv_return_only a MEX function that only returns
% an uninitialised matrix: what a call costs outside the kernels.
% Run as: octave-cli --norc --no-history bench/octave_bench.m <.oct folder> <MEX folder>
args = argv ();
fronts = {"oct", args{1}; "mex", args{2}};
s1 = [12345 12345 12345];
s2 = [54321 54321 54321];
repeats = 9;
warning ("off", "Kiv_normal_double:sharedPositions");  # 128 x 128 has one value per thread
calls = 1000;

function t = median_time (f, repeats)
  times = zeros (repeats, 1);
  for r = 1:repeats
    tic; Y = f (); times(r) = toc;
    clear Y;
  endfor
  t = median (times);
endfunction

function t = loop_time (f, calls)
  f ();
  tic;
  for k = 1:calls
    Y = f ();
  endfor
  t = toc / calls;
endfunction

printf ("GNU Octave %s, %d cores; times in milliseconds\n", version (), nproc ());
for k = 1:rows (fronts)
  [front, folder] = fronts{k, :};
  addpath (folder);
  clear Kiv_uniform_double Kiv_normal_double Kiv_uniform_single Kiv_normal_single  # look them up on the new path
  assert (! isempty (regexp (which ("Kiv_uniform_double"), ['\.' front '$'])), which ("Kiv_uniform_double"));
  if (strcmp (front, "oct"))
    bare = @(m, n) kiv_front_only (m, n, s1, s2, 0);
    bare_name = "kiv_front_only";
  else
    bare = @(m, n) kiv_return_only (m, n);
    bare_name = "kiv_return_only";
  endif

  m = 4096; n = 4096;
  Kiv_uniform_double (m, n, s1, s2, 0);  # warm-up: the workers and the memory
  Kiv_normal_double (m, n, s1, s2, 0);
  t = 1e3 * [median_time(@() zeros (m, n), repeats), median_time(@() rand (m, n), repeats), ...
             median_time(@() randn (m, n), repeats), median_time(@() bare (m, n), repeats), ...
             median_time(@() Kiv_uniform_double (m, n, s1, s2, 0), repeats), ...
             median_time(@() Kiv_normal_double (m, n, s1, s2, 0), repeats), ...
             median_time(@() Kiv_uniform_single (m, n, s1, s2, 0), repeats), ...
             median_time(@() Kiv_normal_single (m, n, s1, s2, 0), repeats)];
  printf ("\n%s front, %d x %d, median of %d calls:\n", front, m, n, repeats);
  printf ("  zeros %.2f  rand %.2f  randn %.2f  %s %.2f\n", t(1:3), bare_name, t(4));
  printf ("  Kiv_uniform_double %.2f  Kiv_normal_double %.2f  Kiv_uniform_single %.2f  Kiv_normal_single %.2f\n", t(5:8));
  printf ("  Kiv_uniform_double / rand = %.3f   Kiv_normal_double / randn = %.3f\n", t(5) / t(2), t(6) / t(3));

  m = 128; n = 128;
  t = 1e3 * [loop_time(@() rand (m, n), calls), loop_time(@() randn (m, n), calls), loop_time(@() bare (m, n), calls), ...
             loop_time(@() Kiv_uniform_double (m, n, s1, s2, 0), calls), ...
             loop_time(@() Kiv_normal_double (m, n, s1, s2, 0), calls)];
  printf ("%s front, %d x %d, %d calls, per call:\n", front, m, n, calls);
  printf ("  rand %.4f  randn %.4f  %s %.4f  Kiv_uniform_double %.4f  Kiv_normal_double %.4f\n", t(1), t(2), bare_name,
          t(3), t(4), t(5));
  printf ("  %s / rand = %.3f   Kiv_uniform_double / rand = %.3f   Kiv_normal_double / randn = %.3f\n", bare_name,
          t(3) / t(1), t(4) / t(1), t(5) / t(2));
  rmpath (folder);
endfor

% The stream class over the .oct front, against Octave's own functions.
% The targets hold on machines with 8 cores or more; below that they are
% reported only.
addpath (args{1}, fileparts (mfilename ("fullpath")));
s = Kiv_stream (s1, s2);
target = @(name, ratio, limit) printf ("  %-44s %.3f  (target %.2f: %s)\n", name, ratio, limit, ...
                                       merge (nproc () < 8, "report only", merge (ratio <= limit, "met", "NOT met")));
m = 4096;
rand (s, m, m);
randn (s, m, m);
t = 1e3 * [median_time(@() rand (m, m), repeats), median_time(@() rand (s, m, m), repeats), ...
           median_time(@() randn (m, m), repeats), median_time(@() randn (s, m, m), repeats), ...
           median_time(@() randi (100, m, m), repeats), median_time(@() randi (s, 100, m, m), repeats), ...
           median_time(@() rand (1000, 1000), repeats), median_time(@() rand (s, 1000, 1000), repeats)];
printf ("\nKiv_stream (.oct), median of %d calls, milliseconds:\n", repeats);
printf ("  rand (4096) %.2f  rand (s, 4096, 4096) %.2f  randn %.2f  randn (s, ...) %.2f\n", t(1:4));
printf ("  randi (100, 4096) %.2f  randi (s, 100, 4096, 4096) %.2f  rand (1000) %.2f  rand (s, 1000, 1000) %.2f\n",
        t(5:8));
target ("rand (s, 4096, 4096) / rand (4096)", t(2) / t(1), 0.1);
target ("randn (s, 4096, 4096) / randn (4096)", t(4) / t(3), 0.2);
target ("randi (s, 100, 4096, 4096) / randi (100, 4096)", t(6) / t(5), 0.2);
target ("rand (s, 1000, 1000) / rand (1000)", t(8) / t(7), 0.15);

h = kiv_bench_handle ();
function assign_substreams (s, calls)
  for j = 1:calls
    s.Substream = j;
  endfor
endfunction
function assign_values (h, calls)
  for j = 1:calls
    h.Value = j;
  endfor
endfunction
assignments = zeros (repeats, 2);
for r = 1:repeats
  tic; assign_values (h, calls); assignments(r, 1) = toc;
  tic; assign_substreams (s, calls); assignments(r, 2) = toc;
endfor
% Small draws in loops, as MATLAB code makes them, the call written in the
% loop (a function handle would add its own cost to both sides): medians of
% `repeats` loops of `calls` calls, each loop beside Octave's own.
function t = small_draws (s, calls)
  t = zeros (1, 8);
  tic; for k = 1:calls, Y = rand (128, 128); endfor; t(1) = toc;
  tic; for k = 1:calls, Y = rand (s, 128, 128); endfor; t(2) = toc;
  tic; for k = 1:calls, Y = rand (); endfor; t(3) = toc;
  tic; for k = 1:calls, Y = rand (s); endfor; t(4) = toc;
  tic; for k = 1:calls, Y = randn (); endfor; t(5) = toc;
  tic; for k = 1:calls, Y = randn (s); endfor; t(6) = toc;
  tic; for k = 1:calls / 10, Y = randi (10); endfor; t(7) = toc * 10;   # an .m file: slow
  tic; for k = 1:calls, Y = randi (s, 10); endfor; t(8) = toc;
  t /= calls;
endfunction
small_draws (s, 10);
times = zeros (repeats, 8);
for r = 1:repeats
  times(r, :) = small_draws (s, calls);
endfor
t = reshape (1e3 * median (times), 2, 4)';
octave_randi = t(4, 1);
stream_randi = t(4, 2);
printf ("Kiv_stream (.oct), loops of %d calls, per call, milliseconds:\n", calls);
printf ("  rand (128, 128) %.4f  rand (s, 128, 128) %.4f  rand () %.5f  rand (s) %.5f  randn () %.5f  randn (s) %.5f\n",
        t(1, :), t(2, :), t(3, :));
printf ("  randi (10) %.5f  randi (s, 10) %.5f  h.Value = j %.4f  s.Substream = j %.4f\n", octave_randi, stream_randi,
        1e3 * median (assignments) / calls);
target ("rand (s, 128, 128) / rand (128, 128)", t(1, 2) / t(1, 1), 0.25);
target ("rand (s) / rand ()", t(2, 2) / t(2, 1), 2);
target ("randn (s) / randn ()", t(3, 2) / t(3, 1), 2);
target ("randi (s, 10) / randi (10)", stream_randi / octave_randi, 0.2);
target ("s.Substream = j / plain handle property", median (assignments(:, 2)) / median (assignments(:, 1)), 3);

% Permutations: all of 1e6, and 10 of 1e9 (whose time is its own target).
t = 1e3 * [median_time(@() randperm (1e6), repeats), median_time(@() randperm (s, 1e6), repeats), ...
           median_time(@() randperm (1e9, 10), repeats), median_time(@() randperm (s, 1e9, 10), repeats)];
printf ("Kiv_stream (.oct), median of %d calls, milliseconds:\n", repeats);
printf ("  randperm (1e6) %.2f  randperm (s, 1e6) %.2f  randperm (1e9, 10) %.3f  randperm (s, 1e9, 10) %.3f\n", t);
target ("randperm (s, 1e6) / randperm (1e6)", t(2) / t(1), 1);
target ("randperm (s, 1e9, 10), milliseconds", t(4), 1);
