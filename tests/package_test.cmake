# Writes the Octave package and installs it into a temporary prefix, where
# package_test.m loads, calls, unloads and uninstalls it.
# Run with cmake -P and -DOCTAVE=<octave-cli> -DBUILD=<build folder> -DSCRIPT=<package_test.m>.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target octave_package RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --build --target octave_package failed:\n${output}")
endif()
file(GLOB tarballs ${BUILD}/kiv_gpu_rng-*.tar.gz)
list(LENGTH tarballs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package in ${BUILD}, found: ${tarballs}")
endif()
set(prefix ${BUILD}/package_test)
file(REMOVE_RECURSE ${prefix})
file(MAKE_DIRECTORY ${prefix})
execute_process(COMMAND ${OCTAVE} --norc --no-history ${SCRIPT} ${tarballs} ${prefix} ${OCTAVE} RESULT_VARIABLE result)
file(REMOVE_RECURSE ${prefix})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the package test failed")
endif()
