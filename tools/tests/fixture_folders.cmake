# cmake -DGAME=<game folder> -DSHIPPED=<shipped folder> -DSCRATCH=<folder>
#   "-DPROGRAMS=<test program>|..." -P fixture_folders.cmake
# The test fixtures that copy the game folder take what the build ships of
# the files a player adds to or changes, never what the game folder holds:
# a copy of the game folder gets a collection of a player's (a shipped one
# under another name), a shipped collection built anew (another's bytes)
# and render settings of a player's, and each program runs its FixtureFolder
# tests on that copy (KV_TEST_GAME_FOLDER), which fail where a fixture takes
# one of them. The game folder itself is left as it is, so the other tests
# running meanwhile see nothing of this.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(COPY "${GAME}/" DESTINATION "${SCRATCH}/game")
set(planted "${SCRATCH}/game")

file(GLOB shipped_collections RELATIVE "${SHIPPED}/Data/Collections" "${SHIPPED}/Data/Collections/*.col")
list(SORT shipped_collections)
list(LENGTH shipped_collections count)
if(count LESS 2)
  message(FATAL_ERROR "the build ships fewer than two collections in ${SHIPPED}/Data/Collections")
endif()
list(GET shipped_collections 0 first)
list(GET shipped_collections -1 last)
file(COPY_FILE "${SHIPPED}/Data/Collections/${first}" "${planted}/Data/Collections/0-a-players-own.col")
file(COPY_FILE "${SHIPPED}/Data/Collections/${last}" "${planted}/Data/Collections/${first}")
file(READ "${SHIPPED}/Drawcore.cfg" settings)
string(REPLACE "<usevsync value=\"0\"/>" "<usevsync value=\"1\"/>" changed "${settings}")
if(changed STREQUAL settings)
  message(FATAL_ERROR "the shipped render settings hold no <usevsync value=\"0\"/> to change")
endif()
file(WRITE "${planted}/Drawcore.cfg" "${changed}")

set(failed "")
string(REPLACE "|" ";" programs "${PROGRAMS}")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "KV_TEST_GAME_FOLDER=${planted}"
      "${program}" "--gtest_filter=FixtureFolder.*"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # A filter that no longer matches runs nothing and passes.
  if(NOT status EQUAL 0 OR NOT output MATCHES "\\[  PASSED  \\] [1-9][0-9]* tests?\\.")
    string(APPEND failed "${program} (status ${status}):\n${output}\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
if(failed)
  message(FATAL_ERROR "Fixtures that took what the game folder holds, or ran no FixtureFolder test:\n${failed}")
endif()
