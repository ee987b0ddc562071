# The stream class's folder as a host reads it: the class definition, and
# each draw method's .m file with its help from the shared help source
# (front/help/stream_<method>.txt) as comments below its first line. The
# Octave build's native methods take the same help texts
# (kiv_stream_method_help). Included by the builds and by the package script.

set(KIV_STREAM_METHODS rand randn randi randperm)
set(KIV_STREAM_CLASS_DIR ${CMAKE_CURRENT_LIST_DIR})

# The help text of one method.
function(kiv_stream_method_help method out)
  file(READ ${KIV_STREAM_CLASS_DIR}/help/stream_${method}.txt help)
  set(${out} "${help}" PARENT_SCOPE)
endfunction()

# Writes <destination>/@Kiv_stream.
function(kiv_stream_class_folder destination)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set(sources ${KIV_STREAM_CLASS_DIR}/@Kiv_stream/Kiv_stream.m)
    foreach(method IN LISTS KIV_STREAM_METHODS)
      list(APPEND sources ${KIV_STREAM_CLASS_DIR}/@Kiv_stream/${method}.m ${KIV_STREAM_CLASS_DIR}/help/stream_${method}.txt)
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
  endif()
  set(folder ${destination}/@Kiv_stream)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${KIV_STREAM_CLASS_DIR}/@Kiv_stream/Kiv_stream.m ${folder}/Kiv_stream.m ONLY_IF_DIFFERENT)
  foreach(method IN LISTS KIV_STREAM_METHODS)
    kiv_stream_method_help(${method} help)
    string(REGEX REPLACE "\n$" "" help "${help}")
    string(REPLACE "\n" "\n  % " help "  % ${help}")
    string(REGEX REPLACE "  % \n" "  %\n" help "${help}\n")
    file(READ ${KIV_STREAM_CLASS_DIR}/@Kiv_stream/${method}.m code)
    string(FIND "${code}" "\n" first_line_end)
    string(SUBSTRING "${code}" 0 ${first_line_end} signature)
    math(EXPR body_start "${first_line_end} + 1")
    string(SUBSTRING "${code}" ${body_start} -1 body)
    file(WRITE ${folder}/${method}.m.new "${signature}\n${help}\n${body}")
    file(COPY_FILE ${folder}/${method}.m.new ${folder}/${method}.m ONLY_IF_DIFFERENT)
    file(REMOVE ${folder}/${method}.m.new)
  endforeach()
endfunction()

# Writes, for the Octave build's native methods, <destination>/<method>.cc
# from `template` and <destination>/<method>_help.h with the method's help.
function(kiv_stream_method_sources template destination)
  foreach(method IN LISTS KIV_STREAM_METHODS)
    set(KIV_METHOD ${method})
    configure_file(${template} ${destination}/${method}.cc @ONLY)
    kiv_stream_method_help(${method} help)
    file(WRITE ${destination}/${method}_help.h.new
         "// Generated from the shared help source: do not edit.\nstatic const char kiv_help_text[] = R\"kivhelp(${help})kivhelp\";\n")
    file(COPY_FILE ${destination}/${method}_help.h.new ${destination}/${method}_help.h ONLY_IF_DIFFERENT)
    file(REMOVE ${destination}/${method}_help.h.new)
  endforeach()
endfunction()
