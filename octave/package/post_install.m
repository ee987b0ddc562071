function post_install (desc)
  % Run by pkg install once the files are in place. The stream class's
  % native methods, built in src/@Kiv_stream, go into the class's folder
  % (its native half into the private folder there), and the folder goes
  % beside the package's other compiled files: there the methods find the
  % engine library in the folder above their own, as they were linked to,
  % and Octave finds the methods in the folder of the class's definition.
  % The empty package folder +Kiv_stream beside it makes help
  % Kiv_stream.randi show the method's help, not that of Octave's randi.
  found = dir (fullfile (desc.archprefix, "*", "Kiv_uniform_double.oct"));
  if (numel (found) != 1)
    error ("kiv_gpu_rng:install", "kiv_gpu_rng: cannot find the compiled files under %s", desc.archprefix);
  endif
  compiled = found(1).folder;
  class_folder = fullfile (compiled, "@Kiv_stream");
  move (fullfile (desc.dir, "@Kiv_stream"), class_folder);
  move (fullfile ("src", "@Kiv_stream", "*.oct"), class_folder);
  private_folder = fullfile (class_folder, "private");
  if (! isfolder (private_folder))
    mkdir (private_folder);
  endif
  move (fullfile ("src", "@Kiv_stream", "private", "*.oct"), private_folder);
  move (fullfile (desc.dir, "+Kiv_stream"), fullfile (compiled, "+Kiv_stream"));
  functions = dir (fullfile (compiled, "*.oct"));
  kiv_doc_cache (compiled, strrep ({functions.name}, ".oct", ""));  # beside this file
endfunction

function move (from, to)
  [done, message] = movefile (from, to);
  if (! done)
    error ("kiv_gpu_rng:install", "kiv_gpu_rng: cannot move %s to %s: %s", from, to, message);
  endif
endfunction
