% assert_lookfor (): lookfor finds the class Kiv_stream by its name, the
% class and the four functions by their generator; the class's native half
% is not for users and not listed.
function assert_lookfor ()
  public = {"Kiv_uniform_double", "Kiv_normal_double", "Kiv_uniform_single", "Kiv_normal_single", "Kiv_stream"};
  assert (any (strcmp (lookfor ("Kiv_stream"), "Kiv_stream")));
  listed = lookfor ("MRG32k3a");
  assert (all (ismember (public, listed)), "lookfor MRG32k3a lists: %s", strjoin (listed, ", "));
  listed = lookfor ("Kiv_");
  assert (all (ismember (public, listed)), "lookfor Kiv_ lists: %s", strjoin (listed, ", "));
  assert (! any (strcmp (listed, "Kiv_stream_native")), "lookfor Kiv_ lists: %s", strjoin (listed, ", "));
endfunction
