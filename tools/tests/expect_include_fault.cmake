# cmake -DROOT=<tree> -DCHECK=<check_includes.cmake> -DLINE=<line> -P expect_include_fault.cmake
#
# Runs the include check over a tree with a fault planted and passes only
# when the check fails and names the fault with its line: a check that
# prints the line but lets the tree through fails here.
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${ROOT} -P ${CHECK}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "The include check passed the tree ${ROOT}:\n${output}")
endif()
string(FIND "${output}" "${LINE}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "The include check failed without the line \"${LINE}\":\n${output}")
endif()
message(STATUS "Refused with the line \"${LINE}\"")
