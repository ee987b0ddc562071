% assert_lookfor (): lookfor finds the class Kiv_stream by its name and by
% its generator, and the four functions; the class's native half is not for
% users and not listed.
function assert_lookfor ()
  assert (any (strcmp (lookfor ("Kiv_stream"), "Kiv_stream")));
  assert (any (strcmp (lookfor ("MRG32k3a"), "Kiv_stream")));
  listed = lookfor ("Kiv_");
  public = {"Kiv_uniform_double", "Kiv_normal_double", "Kiv_uniform_single", "Kiv_normal_single", "Kiv_stream"};
  assert (all (ismember (public, listed)), "lookfor Kiv_ lists: %s", strjoin (listed, ", "));
  assert (! any (strcmp (listed, "Kiv_stream_native")), "lookfor Kiv_ lists: %s", strjoin (listed, ", "));
endfunction
