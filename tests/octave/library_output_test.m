% The MEX files return, element for element, what the library writes for
% the same arguments (written by the library_output program).
% Run as: octave-cli --norc --no-history library_output_test.m <folder of the MEX files> <library_output>
args = argv ();
addpath (args{1});
tool = args{2};
cases = {
  "uniform", @Kiv_uniform_double, 16384, 3, [1 2 3], [4 5 6], "123456789", 123456789;
  "normal", @Kiv_normal_double, 128, 256, [12345 12345 12345], [12345 12345 12345], "0", 0;
  "uniform", @Kiv_uniform_double, 256, 64, [4294967295 0 7], [9 8 7], "10000000000000000000", 1e19;
  "normal", @Kiv_normal_double, 512, 96, [0 0 0], [1 1 1], "18446744073709549568", 18446744073709549568;
};
file = [tempname() ".bin"];
for k = 1:rows (cases)
  [kind, f, m, n, s1, s2, offset_text, offset] = cases{k, :};
  command = sprintf ("%s %s %d %d %d %d %d %d %d %d %s %s", tool, kind, m, n, s1, s2, offset_text, file);
  [status, output] = system (command);
  assert (status, 0, sprintf ("%s failed: %s", command, output));
  fid = fopen (file, "rb");
  expected = fread (fid, [m n], "double");
  fclose (fid);
  delete (file);
  assert (f (m, n, s1, s2, offset), expected);  # exact, every element
endfor
printf ("the MEX files return the library's output: ok\n");
