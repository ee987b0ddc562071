include_guard(GLOBAL)

# Writing the shared help texts into the files that carry them: for the
# builds (kiv_functions.cmake, kiv_stream_class.cmake) and the package script.

# Writes `content` to `path` only where it differs from what is there, so that
# nothing built from the file is built again for nothing.
function(kiv_write_if_different path content)
  file(WRITE ${path}.new "${content}")
  file(COPY_FILE ${path}.new ${path} ONLY_IF_DIFFERENT)
  file(REMOVE ${path}.new)
endfunction()

# A help text as the comments of an .m file, each line after `indent`.
function(kiv_help_comments text indent out)
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" "\n${indent}% " text "${indent}% ${text}")
  string(REGEX REPLACE "${indent}% \n" "${indent}%\n" text "${text}\n")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A C++ header at `path` that holds a help text as kiv_help_text, the doc
# string of an .oct file's function.
function(kiv_help_header text path)
  kiv_write_if_different(${path} "// Generated from the shared help source: do not edit.\nstatic const char kiv_help_text[] = R\"kivhelp(${text})kivhelp\";\n")
endfunction()
