# Checks that a MEX file exports mexFunction under the version node MEX and
# nothing else. Run with cmake -P and -DNM=<nm> -DFILE=<MEX file>.
execute_process(COMMAND ${NM} -D --defined-only ${FILE} RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${FILE}")
endif()
string(STRIP "${output}" output)
string(REPLACE "\n" ";" symbols "${output}")
set(found_entry FALSE)
foreach(line IN LISTS symbols)
  if(line MATCHES "^[0-9a-f]+ T mexFunction@@MEX$")
    set(found_entry TRUE)
  elseif(NOT line MATCHES "^[0-9a-f]+ A MEX$")  # the version node itself
    message(FATAL_ERROR "${FILE} exports more than mexFunction: ${line}")
  endif()
endforeach()
if(NOT found_entry)
  message(FATAL_ERROR "${FILE} does not export mexFunction@@MEX:\n${output}")
endif()
