# Lists the tests of EXECUTABLE that FILTER (every suite's filter, negated) leaves, and fails
# when there is any: such a test has no ctest entry of its own and would never run.
execute_process(COMMAND ${EXECUTABLE} --gtest_list_tests "--gtest_filter=${FILTER}"
  OUTPUT_VARIABLE LISTED RESULT_VARIABLE RESULT)
if(NOT RESULT EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} could not list its tests (exit ${RESULT})")
endif()
string(REGEX MATCHALL "[^\n]+" LINES "${LISTED}")
set(LEFT "")
foreach(LINE IN LISTS LINES)
  # gtest lists a suite as "Suite." and its tests indented below it.
  if(LINE MATCHES "^[A-Za-z0-9_/]+\\.")
    list(APPEND LEFT "${LINE}")
  endif()
endforeach()
if(LEFT)
  message(FATAL_ERROR "suites without a ctest entry (tests/CMakeLists.txt reads TEST, TEST_F, "
    "TEST_P and TYPED_TEST at the start of a line): ${LEFT}")
endif()
