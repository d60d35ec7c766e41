# cmake -DPROGRAM=... -DINPUT=... -DEXPECTED=... -P compare_output.cmake
# Runs PROGRAM INPUT and fails unless its exit code is 0 and its standard
# output is the file EXPECTED, byte for byte.
execute_process(COMMAND ${PROGRAM} ${INPUT}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ${INPUT} exited with ${status}: ${errors}")
endif()
file(READ ${EXPECTED} expected)
if(NOT output STREQUAL expected)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/actual-output.txt "${output}")
  execute_process(COMMAND diff -u ${EXPECTED} ${CMAKE_CURRENT_BINARY_DIR}/actual-output.txt)
  message(FATAL_ERROR "the output differs from ${EXPECTED}")
endif()
