% Runs every Octave example that a user reads, as printed: each ```matlab
% block of the README and each example and recipe of the help texts of
% Kiv_stream, its randsample and datasample, and the four functions, against
% the functions of one front.
% The README's `pkg load kiv_gpu_rng` and `pkg unload` lines are left out:
% the functions are loaded once, from a front's folder or as the installed
% package ("installed"). Each example runs on its own, in a fresh workspace
% and a scratch folder (they save files).
% Run as: octave-cli --norc --no-history documented_examples_test.m <README.md> <folder of the functions | installed>
1;

% The ```matlab blocks of a Markdown text, but for call signatures.
function blocks = readme_examples (text)
  blocks = regexp (text, '```matlab\n(.*?)```', "tokens");
  blocks = cellfun (@(b) b{1}, blocks, "UniformOutput", false);
  blocks = blocks(cellfun (@isempty, regexp (blocks, '\(m, n, seed1, seed2, offset\)', "once")));
  blocks = regexprep (blocks, '(?m)^pkg (load|unload) kiv_gpu_rng[^\n]*$', "");
endfunction

% The examples of a help text: the lines indented below an "Example"
% heading, and below a line that ends in ":" when they start as code does.
function blocks = help_examples (text)
  lines = strsplit (text, "\n");
  indent = @(line) numel (line) - numel (regexprep (line, '^ +', ""));
  blocks = {};
  for k = 1:numel (lines) - 1
    head = lines{k};
    first = strtrim (lines{k + 1});
    heading = any (strcmp (strtrim (head), {"Example", "Example:"}));
    recipe = numel (strtrim (head)) > 0 && head(end) == ":" && ...
             (! isempty (strfind (first, " = ")) || strncmp (first, "pkg ", 4));
    if (! (heading || recipe) || indent (lines{k + 1}) <= indent (head))
      continue;
    endif
    j = k + 1;
    while (j <= numel (lines) && indent (lines{j}) > indent (head) && ! isempty (strtrim (lines{j})))
      j += 1;
    endwhile
    blocks{end + 1} = strjoin (lines(k + 1:j - 1), "\n");
  endfor
endfunction

function run_example (where, code)
  scratch = tempname ();
  mkdir (scratch);
  back = pwd ();
  cd (scratch);
  try
    evalc (code);
  catch err
    cd (back);
    confirm_recursive_rmdir (false, "local");
    rmdir (scratch, "s");
    error ("documented_examples:failed", "%s fails: %s\n%s", where, err.message, code);
  end_try_catch
  cd (back);
  confirm_recursive_rmdir (false, "local");
  rmdir (scratch, "s");
endfunction

args = argv ();
[readme, functions] = args{1:2};
if (strcmp (functions, "installed"))
  pkg load kiv_gpu_rng
else
  addpath (make_absolute_filename (functions));   % the examples run in folders of their own
endif
pkg load parallel

examples = {};
for block = readme_examples (fileread (readme))
  examples(end + 1, :) = {"a README example", block{1}};
endfor
assert (rows (examples) >= 4, "found only %d README examples", rows (examples));
% The sampling methods' help by their files: Octave 9 finds Kiv_stream.randsample only once it has
% run, and Octave 7 finds @Kiv_stream/randsample only until the class has loaded.
class_folder = fileparts (which ("Kiv_stream"));
for name = {"Kiv_stream", "Kiv_uniform_double", "Kiv_normal_double", "Kiv_uniform_single", "Kiv_normal_single", ...
            fullfile(class_folder, "randsample.m"), fullfile(class_folder, "datasample.m")}
  blocks = help_examples (get_help_text (name{1}));
  assert (numel (blocks) >= 2, "found only %d examples in help %s", numel (blocks), name{1});
  for block = blocks
    examples(end + 1, :) = {["an example of help " name{1}], block{1}};
  endfor
endfor
for k = 1:rows (examples)
  run_example (examples{k, :});
endfor
printf ("%d documented examples run as printed\n", rows (examples));
