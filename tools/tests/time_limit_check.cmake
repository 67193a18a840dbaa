# cmake -DCTEST=<ctest> -DCHECK=<CheckTestTimeouts.cmake> -DNAMES_CHECK=<CheckTestNames.cmake>
#   -DSCRATCH=<folder> -P time_limit_check.cmake
# The time-limit check over small build folders of its own: it passes
# where every test has a limit, fails naming each test without one or with
# a limit of 0 (which CTest takes for none), and leaves the log of the run
# it is part of, the build folder's Testing/Temporary/LastTest.log, as it
# was. The test-name check, which lists the tests as well, leaves it too.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${SCRATCH}")
set(log "A test of the outer run passed; its output is here.\n")
set(limited "add_test(limited \"${CMAKE_COMMAND}\" -E true)\nset_tests_properties(limited PROPERTIES TIMEOUT 30)\n")
set(zero "add_test(zero_limit \"${CMAKE_COMMAND}\" -E true)\nset_tests_properties(zero_limit PROPERTIES TIMEOUT 0)\n")
set(none "add_test(no_limit \"${CMAKE_COMMAND}\" -E true)\n")
# name, then the tests' file and the test the check must name (none: passes)
set(cases "every test limited" "${limited}" ""
          "a limit of 0" "${limited}${zero}" zero_limit
          "no limit" "${none}${limited}" no_limit)
set(failed "")
list(LENGTH cases length)
math(EXPR last "${length} - 1")
foreach(index RANGE 0 ${last} 3)
  math(EXPR file_index "${index} + 1")
  math(EXPR named_index "${index} + 2")
  list(GET cases ${index} name)
  list(GET cases ${file_index} testfile)
  list(GET cases ${named_index} named)
  set(build "${SCRATCH}/build")
  file(REMOVE_RECURSE "${build}")
  file(WRITE "${build}/CTestTestfile.cmake" "${testfile}")
  file(WRITE "${build}/Testing/Temporary/LastTest.log" "${log}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DCTEST=${CTEST} -DBUILD=${build} -DSCRATCH=${SCRATCH}/listing
      -P ${CHECK}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(named STREQUAL "")
    if(NOT status EQUAL 0)
      string(APPEND failed "${name}: the check failed:\n${output}\n")
    endif()
  elseif(status EQUAL 0)
    string(APPEND failed "${name}: the check passed:\n${output}\n")
  elseif(NOT output MATCHES "Tests without a time limit:.*[ \n]${named}\n" OR output MATCHES "[ \n]limited\n")
    string(APPEND failed "${name}: the check does not name ${named} alone:\n${output}\n")
  endif()
  file(READ "${build}/Testing/Temporary/LastTest.log" after)
  if(NOT after STREQUAL log)
    string(APPEND failed "${name}: the build folder's LastTest.log was replaced:\n${after}\n")
  endif()
endforeach()

# One test whose program lists the same names at every start.
find_program(echo echo REQUIRED)
file(REMOVE_RECURSE "${build}")
file(WRITE "${build}/CTestTestfile.cmake"
  "add_test(Suite.Case \"${echo}\" \"--gtest_filter=Suite.Case\")\nset_tests_properties(Suite.Case PROPERTIES TIMEOUT 30)\n")
file(WRITE "${build}/Testing/Temporary/LastTest.log" "${log}")
execute_process(COMMAND ${CMAKE_COMMAND} -DCTEST=${CTEST} -DBUILD=${build} -DSCRATCH=${SCRATCH}/listing
    -P ${NAMES_CHECK}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  string(APPEND failed "the test-name check failed:\n${output}\n")
endif()
file(READ "${build}/Testing/Temporary/LastTest.log" after)
if(NOT after STREQUAL log)
  string(APPEND failed "the test-name check replaced the build folder's LastTest.log:\n${after}\n")
endif()

file(REMOVE_RECURSE "${SCRATCH}")
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
