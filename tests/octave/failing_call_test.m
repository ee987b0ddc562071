1;
% failing_call_test.m <folder of kiv_failing_call> <folder of the front> <mex|oct>
% Generation failures made on purpose inside a front's module: each ends the
% call with its identifier and message, keeps no device memory or mapping,
% and the next call gives the right matrix.

function check_failure (prefix, call, code, identifier, message_start)
  message_start = [prefix message_start];
  args = {128, 128, [1 2 3], [4 5 6], 7};
  try
    kiv_failing_call (call, code, args{:});
  catch err
    assert (err.identifier, identifier);
    assert (strncmp (err.message, message_start, numel (message_start)), ...
            sprintf ("message '%s' does not start with '%s'", err.message, message_start));
    assert (kiv_failing_call ("live"), [0 0]);
    assert (kiv_failing_call ("none", "", args{:}), Kiv_uniform_double (args{:}));
    assert (kiv_failing_call ("live"), [0 0]);
    return;
  end_try_catch
  error ("kiv_failing_call (%s, %s) returned instead of raising %s", call, code, identifier);
endfunction

arguments = argv ();
addpath (arguments{1}, arguments{2});
front = arguments{3};
bytes = sprintf ("%d", 128 * 128 * 8);
if (strcmp (front, "mex"))
  cases = {"malloc", "memory", "Kiv_uniform_double:outOfMemory", ["cannot allocate " bytes " bytes of device memory: "];
           "malloc", "other", "Kiv_uniform_double:device", ["cannot allocate " bytes " bytes of device memory: "];
           "memcpy", "other", "Kiv_uniform_double:device", "cannot copy the result from the device: "};
else
  cases = {"host_register", "other", "Kiv_uniform_double:device", "cannot map the result for the device: ";
           "host_register", "memory", "Kiv_uniform_double:device", "cannot map the result for the device: "};
endif
% Octave starts a MEX function's messages with the name of its file.
if (strcmp (front, "mex"))
  prefix = "kiv_failing_call: ";
else
  prefix = "Kiv_uniform_double: ";
endif
for k = 1:rows (cases)
  check_failure (prefix, cases{k, :});
endfor
printf ("%s front: %d injected failures refused with their identifiers, nothing kept\n", front, rows (cases));
