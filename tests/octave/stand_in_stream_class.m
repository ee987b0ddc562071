function work = stand_in_stream_class (folder, native)
  % work = stand_in_stream_class (folder): a copy of the class folder of
  % `folder` (the MEX front's), put first on the path, whose native half is
  % a stand-in (a private function): every stream is at position 5 of
  % substream 1, and a draw's first input after the stream says what the
  % native half does: 1 returns 42 and position 9; 2 to 5 raise a host's
  % error (MATLAB:nomem, Octave's "failed to allocate" text with no
  % identifier, another refusal that names allocation, an error of no
  % identifier). stand_in_stream_class (folder, native) copies the file
  % `native` in as the stand-in instead. Remove `work` when done.
  work = tempname ();
  mkdir (work);
  copyfile (fullfile (folder, "@Kiv_stream"), fullfile (work, "@Kiv_stream"));
  mkdir (fullfile (work, "@Kiv_stream", "private"));
  delete (fullfile (work, "@Kiv_stream", "private", "Kiv_stream_native.*"));  # the folder's own
  if (nargin > 1)
    [~, ~, extension] = fileparts (native);
    copyfile (native, fullfile (work, "@Kiv_stream", "private", ["Kiv_stream_native" extension]));
    addpath (work);
    return;
  endif
  fid = fopen (fullfile (work, "@Kiv_stream", "private", "Kiv_stream_native.m"), "w");
  fputs (fid, strjoin ({
    "function varargout = Kiv_stream_native (operation, varargin)"
    "  if (strcmp (operation, 'create'))"
    "    varargout = {zeros(1, 14, 'uint64'), uint64([1 5])};"
    "    return;"
    "  end"
    "  errors = {'MATLAB:nomem', 'Out of memory.'; '', 'Kiv_stream_native: failed to allocate 800 bytes of memory';"
    "            'Kiv_stream:size', 'Kiv_stream_native: failed to allocate, said the size'; '', 'something else'};"
    "  k = varargin{3};"
    "  varargout = {42, uint64([1 9])};"
    "  if (k >= 2 && k <= 5)"
    "    error (struct ('identifier', errors{k - 1, 1}, 'message', errors{k - 1, 2}));"
    "  end"
    "end"}, "\n"));
  fclose (fid);
  addpath (work);
endfunction
