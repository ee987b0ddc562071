# The stream class's folder as a host reads it: the class definition, and
# a draw method's .m file for each of KIV_STREAM_METHODS, all made from one
# template (stream_method.m.in) with the method's help from the shared help
# source (help/stream_<method>.txt) as its comments. The Octave build's
# native methods take the same help texts (kiv_stream_method_sources).
# The methods of KIV_STREAM_SAMPLING_METHODS are written over the draws, in
# the class's language, so each host runs them over its own draws: their
# code is @Kiv_stream/<method>.m.in, with the help in the same way, and
# their shared pieces are in @Kiv_stream/private.
# Included by the builds and by the package script.

include(${CMAKE_CURRENT_LIST_DIR}/kiv_help.cmake)

set(KIV_STREAM_METHODS rand randn randi randperm)
set(KIV_STREAM_SAMPLING_METHODS randsample datasample)
set(KIV_STREAM_PRIVATE_FUNCTIONS sample_indices weighted_picks replacement_flag value_text whole_scalar)
set(KIV_STREAM_CLASS_DIR ${CMAKE_CURRENT_LIST_DIR})

# The help text of one method.
function(kiv_stream_method_help method out)
  file(READ ${KIV_STREAM_CLASS_DIR}/help/stream_${method}.txt help)
  set(${out} "${help}" PARENT_SCOPE)
endfunction()

# Writes <destination>/@Kiv_stream.
function(kiv_stream_class_folder destination)
  set(template ${KIV_STREAM_CLASS_DIR}/stream_method.m.in)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set(sources ${KIV_STREAM_CLASS_DIR}/@Kiv_stream/Kiv_stream.m ${template})
    foreach(method IN LISTS KIV_STREAM_METHODS KIV_STREAM_SAMPLING_METHODS)
      list(APPEND sources ${KIV_STREAM_CLASS_DIR}/help/stream_${method}.txt)
    endforeach()
    foreach(method IN LISTS KIV_STREAM_SAMPLING_METHODS)
      list(APPEND sources ${KIV_STREAM_CLASS_DIR}/@Kiv_stream/${method}.m.in)
    endforeach()
    foreach(name IN LISTS KIV_STREAM_PRIVATE_FUNCTIONS)
      list(APPEND sources ${KIV_STREAM_CLASS_DIR}/@Kiv_stream/private/${name}.m)
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
  endif()
  set(folder ${destination}/@Kiv_stream)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${KIV_STREAM_CLASS_DIR}/@Kiv_stream/Kiv_stream.m ${folder}/Kiv_stream.m ONLY_IF_DIFFERENT)
  foreach(method IN LISTS KIV_STREAM_METHODS KIV_STREAM_SAMPLING_METHODS)
    list(FIND KIV_STREAM_SAMPLING_METHODS ${method} sampling)  # (no IN_LIST in the package script)
    if(sampling GREATER -1)
      file(READ ${KIV_STREAM_CLASS_DIR}/@Kiv_stream/${method}.m.in code)
    else()
      file(READ ${template} code)
    endif()
    set(KIV_METHOD ${method})
    kiv_stream_method_help(${method} help)
    kiv_help_comments("${help}" "  " KIV_METHOD_HELP)
    string(CONFIGURE "${code}" method_code @ONLY)
    kiv_write_if_different(${folder}/${method}.m "${method_code}")
  endforeach()
  file(MAKE_DIRECTORY ${folder}/private)
  foreach(name IN LISTS KIV_STREAM_PRIVATE_FUNCTIONS)
    file(COPY_FILE ${KIV_STREAM_CLASS_DIR}/@Kiv_stream/private/${name}.m ${folder}/private/${name}.m ONLY_IF_DIFFERENT)
  endforeach()
endfunction()

# Places a front's native half of the class, `target`, in the class folder
# of the current build folder as the class's private function, which only
# the class's code sees (and lookfor does not list): it finds the engine two
# folders up. The Octave package's configure places its own the same way.
function(kiv_stream_native_module target)
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/@Kiv_stream/private
                        INSTALL_RPATH "$ORIGIN/../..")
endfunction()

# Writes, for the Octave build's native methods, <destination>/<method>.cc
# from `template` and <destination>/<method>_help.h with the method's help.
function(kiv_stream_method_sources template destination)
  foreach(method IN LISTS KIV_STREAM_METHODS)
    set(KIV_METHOD ${method})
    configure_file(${template} ${destination}/${method}.cc @ONLY)
    kiv_stream_method_help(${method} help)
    kiv_help_header("${help}" ${destination}/${method}_help.h)
  endforeach()
endfunction()

# Writes <folder>/doc-cache once the functions' targets (<name><suffix>, for
# the four functions and any further names given) are built, under the
# target `target`: lookfor reads it in place of the folder's functions, with
# an entry for the class, whose folder it does not look into
# (octave/kiv_doc_cache.m).
function(kiv_doc_cache folder target suffix)
  if(NOT KIV_OCTAVE_CLI)
    return()
  endif()
  set(names)
  set(files ${folder}/@Kiv_stream/Kiv_stream.m)
  set(functions ${ARGN})
  foreach(entry IN LISTS KIV_FUNCTIONS)
    kiv_function_fields(${entry} name distribution type)
    list(APPEND functions ${name})
  endforeach()
  foreach(name IN LISTS functions)
    list(APPEND names "'${name}'")
    list(APPEND files ${name}${suffix})
  endforeach()
  list(JOIN names ", " names)
  add_custom_command(OUTPUT ${folder}/doc-cache
                     COMMAND ${KIV_OCTAVE_CLI} --norc --no-history --eval
                             "addpath ('${PROJECT_SOURCE_DIR}/octave'); kiv_doc_cache ('${folder}', {${names}})"
                     DEPENDS ${files} ${PROJECT_SOURCE_DIR}/octave/kiv_doc_cache.m
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR} COMMENT "Writing ${folder}/doc-cache for lookfor" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${folder}/doc-cache)
endfunction()
