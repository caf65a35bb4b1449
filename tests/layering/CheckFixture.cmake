# Runs the layering check over its test tree (fixture/) and compares what it
# prints with fixture/expected.txt: a back-include within a subsystem and one
# across subsystems are named, includes down the layers, from beside the
# file and of files outside the tree are not, and the table must list every
# folder of sources and nothing else. Run with -DCHECK=<layering_check>
# -DFIXTURE=<fixture folder>.
execute_process(COMMAND ${CHECK} ${FIXTURE} ${FIXTURE}/Layers.txt
  OUTPUT_VARIABLE _output RESULT_VARIABLE _result)
file(READ ${FIXTURE}/expected.txt _expected)
if(NOT _result EQUAL 1)
  message(FATAL_ERROR "layering_check exited with ${_result}, not 1:\n${_output}")
endif()
if(NOT _output STREQUAL _expected)
  message(FATAL_ERROR "layering_check printed:\n${_output}\nexpected:\n${_expected}")
endif()
