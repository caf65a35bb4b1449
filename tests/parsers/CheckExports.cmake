# Fails unless the dynamic symbols that LIBRARY defines are exactly EXPECTED
# (a sorted list).
execute_process(COMMAND nm -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE _out RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "nm -D failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" _lines "${_out}")
set(_names)
foreach(_line ${_lines})
  # "<address> <type> <name>"; the version node of the export map shows as
  # an absolute symbol of type A.
  if(_line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$" AND NOT CMAKE_MATCH_1 STREQUAL "A")
    list(APPEND _names ${CMAKE_MATCH_2})
  endif()
endforeach()
list(SORT _names)
if(NOT "${_names}" STREQUAL "${EXPECTED}")
  message(FATAL_ERROR "exports of ${LIBRARY}:\n  ${_names}\nexpected:\n  ${EXPECTED}")
endif()
