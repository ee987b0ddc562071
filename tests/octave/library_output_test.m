% The functions of one front return, element for element, what the library
% writes for the same arguments (written by the library_output program).
% Run as: octave-cli --norc --no-history library_output_test.m <folder of the functions> <library_output>
args = argv ();
addpath (args{1});
tool = args{2};
cases = {
  "uniform", "double", 16384, 3, [1 2 3], [4 5 6], "123456789", 123456789;
  "normal", "double", 128, 256, [12345 12345 12345], [12345 12345 12345], "0", 0;
  "uniform", "double", 256, 64, [4294967295 0 7], [9 8 7], "10000000000000000000", 1e19;
  "normal", "double", 512, 96, [0 0 1], [1 1 1], "18446744073709549568", 18446744073709549568;
  "uniform", "single", 16384, 3, [1 2 3], [4 5 6], "123456789", 123456789;
  "normal", "single", 128, 128, [12345 12345 12345], [12345 12345 12345], "7", 7;
  "normal", "single", 512, 96, [4294967295 0 7], [9 8 7], "1099511627779", 2^40 + 3;
};
file = [tempname() ".bin"];
for k = 1:rows (cases)
  [kind, type, m, n, s1, s2, offset_text, offset] = cases{k, :};
  command = sprintf ("%s %s %s %d %d %d %d %d %d %d %d %s %s", tool, kind, type, m, n, s1, s2, offset_text, file);
  [status, output] = system (command);
  assert (status, 0, sprintf ("%s failed: %s", command, output));
  fid = fopen (file, "rb");
  expected = fread (fid, [m n], ["*" type]);
  fclose (fid);
  delete (file);
  Y = feval (sprintf ("Kiv_%s_%s", kind, type), m, n, s1, s2, offset);
  assert (class (Y), type);
  assert (Y, expected);  # exact, every element
endfor
printf ("the functions in %s return the library's output: ok\n", args{1});
