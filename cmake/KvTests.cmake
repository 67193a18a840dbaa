# kv_add_gtests(<target> [gtest_discover_tests options...])
#
# Registers each test of a GoogleTest program with CTest, one process per
# test, and then the whole program once more in one process, as
# "<target>.AllTestsInOneProcess": a fixture that leaves something behind
# (the module memory, a global, the current folder) breaks the tests after it
# there, which one process per test hides.
function(kv_add_gtests target)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST ${ARGN})
  add_test(NAME ${target}.AllTestsInOneProcess COMMAND ${target})
  # A whole program is among the longest runs: started first, it runs beside
  # the single tests instead of after them.
  set_tests_properties(${target}.AllTestsInOneProcess PROPERTIES COST 1000)
endfunction()
