# Every test's time limit, in seconds: a test that hangs fails after it
# instead of holding the run until the runner's own limit. Under the
# sanitizers the longest runs have taken 54.9 s for the whole play-through
# and 42.2 s for the game program's tests in one process; with six test
# jobs on three processors, 83.5 s and 76.7 s. The limit holds more than
# twice the longest single test, so a machine half as fast still passes; a
# run that needs more sets a larger limit beside its registration.
set(KV_TEST_TIMEOUT 180)

# kv_add_test(<name> <command> [arguments...])
#
# add_test(NAME <name> COMMAND ...) with the time limit.
function(kv_add_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${KV_TEST_TIMEOUT})
endfunction()

# kv_add_gtests(<target> [gtest_discover_tests options...])
#
# Registers each test of a GoogleTest program with CTest, one process per
# test, and then the whole program once more in one process, as
# "<target>.AllTestsInOneProcess": a fixture that leaves something behind
# (the module memory, a global, the current folder) breaks the tests after it
# there, which one process per test hides.
function(kv_add_gtests target)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${KV_TEST_TIMEOUT} ${ARGN})
  kv_add_test(${target}.AllTestsInOneProcess ${target})
  # A whole program is among the longest runs: started first, it runs beside
  # the single tests instead of after them.
  set_tests_properties(${target}.AllTestsInOneProcess PROPERTIES COST 1000)
endfunction()

# kv_add_gtest_configuration(<target> <name> <filter> <environment>)
#
# Registers the tests of the program that <filter> (a --gtest_filter
# pattern) selects once more with <environment> set, as "<name>.<test>", and
# those tests together in one process, as "<name>.<target>.AllTestsInOneProcess",
# so that a configuration is run whole as the program is.
function(kv_add_gtest_configuration target name filter environment)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}."
    TEST_FILTER "${filter}" PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${KV_TEST_TIMEOUT})
  kv_add_test(${name}.${target}.AllTestsInOneProcess ${target} --gtest_filter=${filter})
  set_tests_properties(${name}.${target}.AllTestsInOneProcess PROPERTIES ENVIRONMENT "${environment}" COST 1000)
endfunction()
