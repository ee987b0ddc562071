# Checks that a module for the Octave host exports its entry under its
# version node and nothing else, or the engine its functions. Run with cmake
# -P and -DNM=<nm> -DFILE=<module> "-DENTRY=<symbols>" -DNODE=<version node>,
# and -DDATA=<symbol> for a constant that the host reads too (Octave 11's MEX
# version).
cmake_minimum_required(VERSION 3.25)  # IN_LIST
execute_process(COMMAND ${NM} -D --defined-only ${FILE} RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${FILE}")
endif()
string(STRIP "${output}" output)
string(REPLACE "\n" ";" symbols "${output}")
set(found)
foreach(line IN LISTS symbols)
  if(line MATCHES "^[0-9a-f]+ T ([A-Za-z_0-9]+)@@${NODE}$" AND CMAKE_MATCH_1 IN_LIST ENTRY)
    list(APPEND found ${CMAKE_MATCH_1})
  elseif(DEFINED DATA AND line MATCHES "^[0-9a-f]+ R ${DATA}@@${NODE}$")
  elseif(NOT line MATCHES "^[0-9a-f]+ A ${NODE}$")  # the version node itself
    message(FATAL_ERROR "${FILE} exports more than ${ENTRY}: ${line}")
  endif()
endforeach()
foreach(entry IN LISTS ENTRY)
  if(NOT entry IN_LIST found)
    message(FATAL_ERROR "${FILE} does not export ${entry}@@${NODE}:\n${output}")
  endif()
endforeach()
