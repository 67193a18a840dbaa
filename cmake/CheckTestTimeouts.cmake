# cmake -DCTEST=<ctest> -DBUILD=<build folder> -P CheckTestTimeouts.cmake
#
# Fails when a test of the build folder has no time limit of its own (the
# TIMEOUT property): without one CTest lets it run for 10,000,000 s. Tests
# are registered through kv_add_test, kv_add_gtests and
# kv_add_gtest_configuration (cmake/KvTests.cmake), which set it.
execute_process(COMMAND ${CTEST} --test-dir ${BUILD} --show-only=json-v1
  RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest could not list the tests of ${BUILD}:\n${errors}")
endif()
string(JSON tests GET "${listing}" tests)
string(JSON count LENGTH "${tests}")
# A test holds the property once at most, so the counts tell whether every
# test has it; only a difference is worth the slower walk that names them.
string(REGEX MATCHALL "\"name\" *: *\"TIMEOUT\"" limits "${tests}")
list(LENGTH limits limited)
if(NOT limited EQUAL count)
  set(unlimited "")
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON test GET "${tests}" ${index})
    if(NOT test MATCHES "\"name\" *: *\"TIMEOUT\"")
      string(JSON name GET "${test}" name)
      list(APPEND unlimited "${name}")
    endif()
  endforeach()
  list(JOIN unlimited "\n  " text)
  message(FATAL_ERROR "Tests without a time limit:\n  ${text}")
endif()
message(STATUS "${count} tests, each with a time limit")
