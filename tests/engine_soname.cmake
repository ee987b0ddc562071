# Checks that the engine carries its SONAME and that a module records that
# name (NEEDED), so that every module of a process, and a program linked
# against an installed engine, share the one engine the loader finds by it.
# Run with cmake -P and -DREADELF=<readelf> -DENGINE=<library> -DSONAME=<name>
# "-DMODULES=<modules>".
function(dynamic_section file result)
  execute_process(COMMAND ${READELF} -d ${file} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} -d ${file} failed:\n${output}")
  endif()
  set(${result} "${output}" PARENT_SCOPE)
endfunction()

string(REPLACE "." "\\." soname_pattern "${SONAME}")
dynamic_section(${ENGINE} engine)
if(NOT engine MATCHES "\\(SONAME\\) +Library soname: \\[${soname_pattern}\\]")
  message(FATAL_ERROR "${ENGINE} has not the SONAME ${SONAME}:\n${engine}")
endif()
foreach(module IN LISTS MODULES)
  dynamic_section(${module} needed)
  if(NOT needed MATCHES "\\(NEEDED\\) +Shared library: \\[${soname_pattern}\\]")
    message(FATAL_ERROR "${module} does not record NEEDED ${SONAME}:\n${needed}")
  endif()
  if(needed MATCHES "libkiv_gpu_rng_engine\\.so\\]")
    message(FATAL_ERROR "${module} records the unversioned name of the engine:\n${needed}")
  endif()
endforeach()
