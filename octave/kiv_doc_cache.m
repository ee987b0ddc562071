function kiv_doc_cache (folder, names)
  % kiv_doc_cache (folder, names) writes folder/doc-cache, which lookfor
  % reads in place of the help of the folder's functions: an entry for each
  % function of the cell array `names` (the functions of the folder that
  % users call), and one for the class Kiv_stream, whose folder lookfor does
  % not look into (its first help sentence names MRG32k3a).
  added = ! any (strcmp (folder, strsplit (path (), pathsep ())));
  if (added)
    addpath (folder);
  endif
  unwind_protect
    names = [names(:)', {"Kiv_stream"}];
    cache = cell (3, numel (names));
    for k = 1:numel (names)
      cache(:, k) = {names{k}; get_help_text(names{k}); get_first_help_sentence(names{k})};
    endfor
  unwind_protect_cleanup
    if (added)
      rmpath (folder);
    endif
  end_unwind_protect
  save ("-text", fullfile (folder, "doc-cache"), "cache");
endfunction
