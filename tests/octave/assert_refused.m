function assert_refused (f, identifier, message, varargin)
  % assert_refused (f, identifier, message, args...): f (args...) must raise
  % exactly this error (identifier and whole message text) and not return.
  try
    f (varargin{:});
  catch err
    assert (err.identifier, identifier);
    assert (err.message, message);
    return;
  end_try_catch
  error ("%s returned instead of raising %s", func2str (f), identifier);
endfunction
