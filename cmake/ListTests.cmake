# include(ListTests.cmake), then kv_list_tests(<ctest> <build folder> <scratch folder> <variable>)
#
# Sets <variable> to the JSON listing (--show-only=json-v1) of the tests of
# the build folder, or fails. The listing runs from the scratch folder,
# whose test file only includes the build folder's: a CTest run writes its
# Testing/ folder (LastTest.log) where it runs, and the build folder's is
# the log of the run that a check of the build folder is part of.
function(kv_list_tests ctest build scratch variable)
  file(REMOVE_RECURSE "${scratch}")
  file(MAKE_DIRECTORY "${scratch}")
  file(WRITE "${scratch}/CTestTestfile.cmake" "subdirs(\"${build}\")\n")
  execute_process(COMMAND ${ctest} --show-only=json-v1 WORKING_DIRECTORY "${scratch}"
    RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
  file(REMOVE_RECURSE "${scratch}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ctest could not list the tests of ${build}:\n${errors}")
  endif()
  set(${variable} "${listing}" PARENT_SCOPE)
endfunction()
