# cmake -DCTEST=<ctest> -DBUILD=<build folder> -P CheckTestNames.cmake
#
# Fails when a GoogleTest program of the build folder lists its tests
# differently from one start to the next, or lists a name that carries an
# object's bytes or an address. CTest takes the test names from that listing
# (kv_add_gtests discovers them before each run), so such a name changes
# between runs and builds: a parameterised case whose parameter has no
# printer of its own is listed with its bytes, and the pointers among them
# move with the program's load address at every start.
execute_process(COMMAND ${CTEST} --test-dir ${BUILD} --show-only=json-v1
  RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest could not list the tests of ${BUILD}:\n${errors}")
endif()

# The programs whose tests were discovered: their commands are the program
# and the filter that picks one test. A walk through the parsed listing
# takes seconds; the listing's text tells the same.
string(REGEX MATCHALL "\"[^\"]+\"[ \n]*,[ \n]*\"--gtest_filter=" commands "${listing}")
set(programs "")
foreach(command ${commands})
  string(REGEX REPLACE "^\"([^\"]+)\".*" "\\1" program "${command}")
  list(APPEND programs "${program}")
endforeach()
list(REMOVE_DUPLICATES programs)
list(LENGTH programs programCount)
if(programCount EQUAL 0)
  message(FATAL_ERROR "No GoogleTest program among the tests of ${BUILD}")
endif()

# What GoogleTest prints for a value without a printer, and an address.
set(bytes_pattern "byte object <|0x[0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]")
set(faults "")
foreach(program ${programs})
  set(listings "")
  foreach(start first second)
    execute_process(COMMAND ${program} --gtest_list_tests
      RESULT_VARIABLE status OUTPUT_VARIABLE ${start} ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${program} --gtest_list_tests failed (${status}):\n${errors}")
    endif()
  endforeach()
  if(NOT first STREQUAL second)
    list(APPEND faults "${program} lists other names at another start")
  endif()
  string(REPLACE "\n" ";" lines "${first}")
  foreach(line ${lines})
    if(line MATCHES "${bytes_pattern}")
      list(APPEND faults "${program} lists a name with bytes or an address: ${line}")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Test names that change between runs:\n  ${text}")
endif()
message(STATUS "${programCount} test programs, each listing the same names at every start")
