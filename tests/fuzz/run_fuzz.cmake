# Builds the fuzz target with clang and runs it for a fixed number of inputs.
# Run with cmake -P and -DSOURCE=<this folder> -DBINARY=<build folder> -DCLANG=<clang++>.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_CXX_COMPILER=${CLANG}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the fuzz target failed:\n${output}")
endif()
file(MAKE_DIRECTORY ${BINARY}/corpus)
execute_process(COMMAND ${BINARY}/front_args_fuzz -runs=400000 -seed=20261222 -max_len=160 ${BINARY}/corpus
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fuzz target failed:\n${output}")
endif()
