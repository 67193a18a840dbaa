# cmake -DCTEST=<ctest> -DBUILD=<build folder> -DSCRATCH=<folder> -P CheckTestTimeouts.cmake
#
# Fails when a test of the build folder has no time limit of its own (the
# TIMEOUT property) or a limit of 0, which CTest takes for none: without one
# CTest lets it run for 10,000,000 s. Tests are registered through
# kv_add_test, kv_add_gtests and kv_add_gtest_configuration
# (cmake/KvTests.cmake), which set it.
#
# The listing runs from SCRATCH, so that the build folder's log of the run
# this check is part of stays whole (cmake/ListTests.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/ListTests.cmake)
kv_list_tests(${CTEST} "${BUILD}" "${SCRATCH}" listing)
string(JSON tests GET "${listing}" tests)
string(JSON count LENGTH "${tests}")

# The limits of a test's JSON text, or of every test's, greater than 0.
set(kv_limit_pattern "\"name\" *: *\"TIMEOUT\",[ \t\r\n]*\"value\" *: *[-+.0-9eE]+")
function(count_limits text out)
  string(REGEX MATCHALL "${kv_limit_pattern}" limits "${text}")
  set(limited 0)
  foreach(limit IN LISTS limits)
    string(REGEX REPLACE ".*: *" "" value "${limit}")
    if(value GREATER 0)
      math(EXPR limited "${limited} + 1")
    endif()
  endforeach()
  set(${out} ${limited} PARENT_SCOPE)
endfunction()

# A test holds the property once at most, so the counts tell whether every
# test has a limit; only a difference is worth the slower walk that names them.
count_limits("${tests}" limited)
if(NOT limited EQUAL count)
  set(unlimited "")
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON test GET "${tests}" ${index})
    count_limits("${test}" limits)
    if(limits EQUAL 0)
      string(JSON name GET "${test}" name)
      list(APPEND unlimited "${name}")
    endif()
  endforeach()
  list(JOIN unlimited "\n  " text)
  message(FATAL_ERROR "Tests without a time limit:\n  ${text}")
endif()
message(STATUS "${count} tests, each with a time limit")
