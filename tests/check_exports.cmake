# Checks that a module for the Octave host exports its entry under its
# version node and nothing else. Run with cmake -P and -DNM=<nm>
# -DFILE=<module> -DENTRY=<symbol> -DNODE=<version node>, and -DDATA=<symbol>
# for a constant that the host reads too (Octave 11's MEX version).
execute_process(COMMAND ${NM} -D --defined-only ${FILE} RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${FILE}")
endif()
string(STRIP "${output}" output)
string(REPLACE "\n" ";" symbols "${output}")
set(found_entry FALSE)
foreach(line IN LISTS symbols)
  if(line MATCHES "^[0-9a-f]+ T ${ENTRY}@@${NODE}$")
    set(found_entry TRUE)
  elseif(DEFINED DATA AND line MATCHES "^[0-9a-f]+ R ${DATA}@@${NODE}$")
  elseif(NOT line MATCHES "^[0-9a-f]+ A ${NODE}$")  # the version node itself
    message(FATAL_ERROR "${FILE} exports more than ${ENTRY}: ${line}")
  endif()
endforeach()
if(NOT found_entry)
  message(FATAL_ERROR "${FILE} does not export ${ENTRY}@@${NODE}:\n${output}")
endif()
