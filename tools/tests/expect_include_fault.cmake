# cmake -DROOT=<tree> -DCHECK=<check_includes.cmake> -DLINE=<line> [-DHEADING=<heading>]
#   -P expect_include_fault.cmake
#
# Runs the include check over a tree with a fault planted and passes only
# when the check fails and names the fault with its line: a check that
# prints the line but lets the tree through fails here. With a heading, the
# line must stand under it: after it and before any other heading.
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${ROOT} -P ${CHECK}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "The include check passed the tree ${ROOT}:\n${output}")
endif()
string(FIND "${output}" "${LINE}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "The include check failed without the line \"${LINE}\":\n${output}")
endif()
if(HEADING)
  string(FIND "${output}" "${HEADING}" heading_at)
  # The report's headings start with a capital and end in a colon.
  string(SUBSTRING "${output}" 0 ${at} before)
  string(REGEX MATCHALL "\n *[A-Z][^\n]*:\n" headings "\n${before}")
  list(GET headings -1 last)
  string(FIND "${last}" "${HEADING}" under)
  if(heading_at EQUAL -1 OR heading_at GREATER at OR under EQUAL -1)
    message(FATAL_ERROR "The include check named \"${LINE}\" but not under \"${HEADING}\":\n${output}")
  endif()
endif()
message(STATUS "Refused with the line \"${LINE}\"")
