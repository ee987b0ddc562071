# Builds examples/print_state, a project that takes the library in with
# add_subdirectory(), and checks what it prints. Run with cmake -P and
# -DSOURCE=<example folder> -DBINARY=<build folder>.
foreach(step IN ITEMS configure build)
  if(step STREQUAL "configure")
    set(command ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_BUILD_TYPE=Release)
  else()
    set(command ${CMAKE_COMMAND} --build ${BINARY} -j 4)
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${step} of the example failed:\n${output}")
  endif()
endforeach()
execute_process(COMMAND ${BINARY}/print_state 0 RESULT_VARIABLE result OUTPUT_VARIABLE output)
# The published first output of MRG32k3a from seeds 12345, scaled by the double nearest to 1/m1.
if(NOT result EQUAL 0 OR NOT output MATCHES "u\\[0\\] = 0\\.12701112207614923")
  message(FATAL_ERROR "print_state printed:\n${output}")
endif()
