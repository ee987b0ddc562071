# A user's build: without GoogleTest and Google Benchmark the project still
# configures, and the Octave package is written.
# Run with cmake -P and -DSOURCE=<source tree> -DBINARY=<an empty build folder>.
file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
                        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target octave_package RESULT_VARIABLE result
                  OUTPUT_VARIABLE build_output ERROR_VARIABLE build_output)
  string(APPEND output "${build_output}")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring without the test libraries and writing the package failed:\n${output}")
endif()
file(GLOB tarballs ${BINARY}/kiv_gpu_rng-*.tar.gz)
if(NOT tarballs)
  message(FATAL_ERROR "no package written in ${BINARY}:\n${output}")
endif()
file(REMOVE_RECURSE ${BINARY})
