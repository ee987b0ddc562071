% Times Kiv_uniform_double and Kiv_normal_double against Octave's own rand,
% randn and zeros of the same size, in the same run, and prints the ratios.
% "return" is a MEX function that only returns an uninitialised matrix of
% that size: what Octave's handling of a MEX result costs by itself.
% Run as: octave-cli --norc --no-history bench/octave_bench.m <folder of the MEX files>
args = argv ();
addpath (args{1});
seed1 = [12345 12345 12345];
seed2 = [54321 54321 54321];
repeats = 7;

function t = median_time (f, repeats)
  times = zeros (repeats, 1);
  for r = 1:repeats
    tic; Y = f (); times(r) = toc;
    clear Y;
  endfor
  t = median (times);
endfunction

printf ("%d cores; median of %d calls each, in milliseconds\n", nproc (), repeats);
printf ("%11s %8s %8s %8s %8s %8s %8s | %9s %10s %11s %11s\n", "size", "zeros", "return", "rand", "Kiv_unif",
        "randn", "Kiv_norm", "unif/rand", "norm/randn", "unif/return", "norm/return");
for sz = [1024 1024; 2048 2048; 4096 4096; 8192 4096; 8192 8192]'
  m = sz(1); n = sz(2);
  Kiv_uniform_double (m, n, seed1, seed2, 0);  # warm-up: the pool and the device buffer
  Kiv_normal_double (m, n, seed1, seed2, 0);
  t_zeros = median_time (@() zeros (m, n), repeats);
  t_return = median_time (@() kiv_return_only (m, n), repeats);
  t_rand = median_time (@() rand (m, n), repeats);
  t_unif = median_time (@() Kiv_uniform_double (m, n, seed1, seed2, 0), repeats);
  t_randn = median_time (@() randn (m, n), repeats);
  t_norm = median_time (@() Kiv_normal_double (m, n, seed1, seed2, 0), repeats);
  times = 1e3 * [t_zeros, t_return, t_rand, t_unif, t_randn, t_norm];
  printf ("%5d x %-5d %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f | %9.3f %10.3f %11.3f %11.3f\n", m, n, times,
          t_unif / t_rand, t_norm / t_randn, t_unif / t_return, t_norm / t_return);
endfor
