# Builds the fuzz targets with clang and runs each for a fixed number of inputs.
# Run with cmake -P and -DSOURCE=<this folder> -DBINARY=<build folder> -DCLANG=<clang++>.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_CXX_COMPILER=${CLANG}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the fuzz targets failed:\n${output}")
endif()
foreach(target IN ITEMS front_args_fuzz stream_args_fuzz)
  file(MAKE_DIRECTORY ${BINARY}/corpus/${target})
  execute_process(COMMAND ${BINARY}/${target} -runs=400000 -seed=20261222 -max_len=160 ${BINARY}/corpus/${target}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the fuzz target ${target} failed:\n${output}")
  endif()
endforeach()
