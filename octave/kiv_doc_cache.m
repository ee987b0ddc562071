function kiv_doc_cache (folder)
  % kiv_doc_cache (folder) writes folder/doc-cache, which lookfor reads in
  % place of the help of the folder's functions: their entries, as
  % doc_cache_create makes them, and one for the class Kiv_stream, whose
  % folder lookfor does not look into (its first help sentence names
  % MRG32k3a).
  file = fullfile (folder, "doc-cache");
  doc_cache_create (file, folder);
  load (file, "cache");
  added = ! any (strcmp (folder, strsplit (path (), pathsep ())));
  if (added)
    addpath (folder);
  endif
  unwind_protect
    text = get_help_text ("Kiv_stream");
    first_sentence = get_first_help_sentence ("Kiv_stream");
    cache(:, end + 1) = {"Kiv_stream"; text; first_sentence};
  unwind_protect_cleanup
    if (added)
      rmpath (folder);
    endif
  end_unwind_protect
  save ("-text", file, "cache");
endfunction
