# The functions that every front builds, and the Octave host they are built
# against. Included by the top-level CMakeLists.txt.

# name:distribution:element type
set(KIV_FUNCTIONS
    Kiv_uniform_double:uniform:double
    Kiv_normal_double:normal:double
    Kiv_uniform_single:uniform:float
    Kiv_normal_single:normal:float)
set(KIV_FRONT_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/kiv_help.cmake)

macro(kiv_function_fields entry name distribution type)
  string(REPLACE ":" ";" kiv_fields "${entry}")
  list(GET kiv_fields 0 ${name})
  list(GET kiv_fields 1 ${distribution})
  list(GET kiv_fields 2 ${type})
endmacro()

# Writes one function's source from a template that names @KIV_NAME@,
# @KIV_DISTRIBUTION@, @KIV_ENGINE_DISTRIBUTION@ (its name in kiv_engine.h),
# @KIV_TYPE@ and @KIV_PAIRS@ (whether the values come in Box-Muller pairs).
function(kiv_function_source entry template output)
  kiv_function_fields(${entry} KIV_NAME KIV_DISTRIBUTION KIV_TYPE)
  string(TOUPPER "KIV_ENGINE_${KIV_DISTRIBUTION}" KIV_ENGINE_DISTRIBUTION)
  if(KIV_DISTRIBUTION STREQUAL "normal")
    set(KIV_PAIRS true)
  else()
    set(KIV_PAIRS false)
  endif()
  configure_file(${template} ${output} @ONLY)
endfunction()

# The help text of one function, from the shared help source; MEX after
# `out` gives the MEX file's (MATLAB hears no Ctrl-C during a call).
function(kiv_help_text name distribution type out)
  if(type STREQUAL "double")
    set(KIV_CLASS double)
    set(KIV_UNIFORM_RANGE "(0, 1]")
  else()
    set(KIV_CLASS single)
    set(KIV_UNIFORM_RANGE "(0, 1)")
  endif()
  if(KIV_CUDA)
    set(KIV_WHERE "The values are made on the NVIDIA GPU: this is the CUDA build (the\nCPU build makes them on all CPU cores). Between calls the function\nkeeps GPU memory for results up to min(256 MiB, 1/16 of the GPU's\nmemory) and 32 MiB of page-locked host memory for copying them back,\nshared by all functions of the package; clear functions frees both.")
  else()
    set(KIV_WHERE "The values are made on all CPU cores of this machine: this is the\nCPU build (the CUDA build makes them on an NVIDIA GPU).")
  endif()
  # The pieces of "How the values are defined" are the GPU's threads.
  if(KIV_CUDA)
    set(KIV_PIECES_ON_GPU "\n  On the GPU, piece 64*b + t is thread t of block b.")
  else()
    set(KIV_PIECES_ON_GPU "")
  endif()
  if("MEX" IN_LIST ARGN)
    string(APPEND KIV_WHERE "\nA call runs to its end before Ctrl-C stops it, in MATLAB and in Octave.")
  else()
    string(APPEND KIV_WHERE "\nCtrl-C stops a long call.")
  endif()
  # The releases tried are the README's "Platforms" table.
  string(APPEND KIV_WHERE "\nkiv_gpu_rng ${PROJECT_VERSION}, for GNU Octave 7 and newer: tried with Octave\n7.3, 9.4 and 11.3 on Debian 12, 13 and unstable (README, \"Platforms\").")
  set(KIV_NAME ${name})
  set(others)
  foreach(entry IN LISTS KIV_FUNCTIONS)
    kiv_function_fields(${entry} other other_distribution other_type)
    if(NOT other STREQUAL name)
      list(APPEND others ${other})
    endif()
  endforeach()
  list(JOIN others ", " KIV_SEE_ALSO)
  file(READ ${KIV_FRONT_DIR}/help/arguments.txt KIV_ARGUMENTS)
  file(READ ${KIV_FRONT_DIR}/help/streams.txt streams)
  string(CONFIGURE "${streams}" KIV_STREAMS @ONLY)
  file(READ ${KIV_FRONT_DIR}/help/kiv_${distribution}.txt template)
  string(CONFIGURE "${template}" text @ONLY)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The Octave host: mkoctfile tells where its headers and libraries are.
# (Not under the sanitizers: the host does not load their runtimes; not in
# a cross build: this machine's Octave is not the target's.)
find_program(KIV_MKOCTFILE mkoctfile)
find_program(KIV_OCTAVE_CLI octave-cli)
set(KIV_OCTAVE_FOUND FALSE)
if(KIV_MKOCTFILE AND NOT KIV_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  execute_process(COMMAND ${KIV_MKOCTFILE} -p INCFLAGS OUTPUT_VARIABLE octave_incflags OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${KIV_MKOCTFILE} -p OCTLIBDIR OUTPUT_VARIABLE octave_libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(octave_incflags UNIX_COMMAND "${octave_incflags}")
  list(TRANSFORM octave_incflags REPLACE "^-I" "")
  set(KIV_OCTAVE_INCLUDE_DIRS ${octave_incflags})
  find_library(KIV_OCTINTERP octinterp HINTS ${octave_libdir} REQUIRED)
  find_library(KIV_OCTAVE octave HINTS ${octave_libdir} REQUIRED)
  # Octave 11 moved the MEX interface out of liboctinterp into a library of
  # its own, and loads a MEX file only if it names that library's version.
  find_library(KIV_OCTMEX octmex HINTS ${octave_libdir} NO_DEFAULT_PATH)
  if(KIV_OCTMEX)
    file(REAL_PATH ${KIV_OCTMEX} octmex_file)
    if(NOT octmex_file MATCHES "\\.so\\.([0-9]+)")
      message(FATAL_ERROR "Cannot tell the version of Octave's MEX library ${octmex_file}")
    endif()
    set(KIV_OCTMEX_SOVERSION_SOURCE ${CMAKE_BINARY_DIR}/kiv_octave_mex_soversion.cpp)
    file(CONFIGURE OUTPUT ${KIV_OCTMEX_SOVERSION_SOURCE} CONTENT
         "// Generated: the version of Octave's MEX library that the MEX files are built against.\nextern \"C\" const int __octave_mex_soversion__ = ${CMAKE_MATCH_1};\n")
  endif()
  set(KIV_OCTAVE_FOUND TRUE)
elseif(CMAKE_CROSSCOMPILING)
  message(STATUS "Cross build: the Octave functions and MEX files are not built")
elseif(NOT KIV_SANITIZE)
  message(STATUS "mkoctfile not found: the Octave functions and MEX files are not built")
endif()

# A module for the Octave host that exports only `entry`, under the version
# node `node`, over the process's one engine, found beside it; NO_ENGINE
# leaves the engine out (a module that brings its own).
function(kiv_host_module target entry node)
  set(exports ${entry})
  if(node STREQUAL "MEX" AND KIV_OCTMEX)
    target_sources(${target} PRIVATE ${KIV_OCTMEX_SOVERSION_SOURCE})
    target_link_libraries(${target} PRIVATE ${KIV_OCTMEX})
    list(APPEND exports __octave_mex_soversion__)
  endif()
  list(JOIN exports "; " exports)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(WRITE ${map} "${node} {\n  global: ${exports};\n  local: *;\n};\n")
  target_include_directories(${target} PRIVATE ${KIV_OCTAVE_INCLUDE_DIRS})
  target_link_libraries(${target} PRIVATE kiv_front_args)
  if(NOT "NO_ENGINE" IN_LIST ARGN)  # after the fronts, which need it
    target_link_libraries(${target} PRIVATE kiv_gpu_rng_engine)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
  target_link_libraries(${target} PRIVATE ${KIV_OCTINTERP} ${KIV_OCTAVE})
  target_link_options(${target} PRIVATE -Wl,--version-script=${map} -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  set_target_properties(${target} PROPERTIES PREFIX "" LINK_DEPENDS ${map})
endfunction()
