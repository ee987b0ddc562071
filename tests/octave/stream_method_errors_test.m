% The .m draw methods over a stand-in native half (stand_in_stream_class):
% a host's own out-of-memory errors (MATLAB's MATLAB:nomem, Octave's
% "failed to allocate" text with no identifier) become
% Kiv_stream:outOfMemory, every other error passes unchanged, and neither
% moves the stream; a draw returns its values and moves it.
% Run as: octave-cli --norc --no-history stream_method_errors_test.m <folder of the MEX front>
args = argv ();
addpath (fileparts (mfilename ("fullpath")));
work = stand_in_stream_class (args{1});
unwind_protect
  cases = {2, "Kiv_stream:outOfMemory", "Kiv_stream: cannot allocate the result: Out of memory.";
           3, "Kiv_stream:outOfMemory", ...
           "Kiv_stream: cannot allocate the result: Kiv_stream_native: failed to allocate 800 bytes of memory";
           4, "Kiv_stream:size", "Kiv_stream_native: failed to allocate, said the size";
           5, "", "something else"};
  for method = {@rand, @randn, @randi, @randperm}
    f = method{1};
    s = Kiv_stream ();
    for k = 1:rows (cases)
      [code, identifier, message] = cases{k, :};
      try
        f (s, code);
        error ("%s (s, %d) returned", func2str (f), code);
      catch err
        assert (err.identifier, identifier);
        assert (err.message, message);
      end_try_catch
      assert (s.Position, uint64 (5));
    endfor
    assert (f (s, 1), 42);
    assert (s.Position, uint64 (9));
  endfor
  printf ("the draw methods: host errors as refusals, the stream kept\n");
unwind_protect_cleanup
  rmpath (work);
  confirm_recursive_rmdir (false, "local");
  rmdir (work, "s");
end_unwind_protect
