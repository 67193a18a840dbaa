# cmake -DKV_CMAKE=<cmake/> -DSCRATCH=<folder> -DGENERATOR=<generator> [-DMAKE_PROGRAM=<tool>]
#   -P game_folder_pieces.cmake
# A piece the build no longer stages leaves the game folder at the next
# build, with a line saying so: a module whose source went, a module of a
# subfolder. What a player put there stays: the log and a copy of it, a
# module of their own, the settings, progress, a file in a folder the build
# stages whole; so does such a folder when it leaves the list, and a path
# outside the game folder that a list names.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${SCRATCH}")
set(project "${CMAKE_CURRENT_LIST_DIR}/game_folder_pieces")
set(game "${SCRATCH}/build/game")
set(removing_line "the build no longer stages it")
set(kept Plugins/base.kv tovrick3d)
set(left Plugins/old.kvx Plugins/loader/gone.kvx)
set(players tovrick3d.log tovrick3d-kept.log core Plugins/mine.kvx Data/config.txt Data/Collections/1-easy.coi
  Data/Gui/Mine.xml)

include("${CMAKE_CURRENT_LIST_DIR}/run_or_fail.cmake")

function(configure_and_build)
  # The pieces as one argument, parted by commas.
  string(REPLACE ";" "," staged "${ARGN}")
  set(options -G "${GENERATOR}" -DKV_CMAKE_FOLDER=${KV_CMAKE} -DKV_STAGED=${staged})
  if(MAKE_PROGRAM)
    list(APPEND options -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
  endif()
  run(${CMAKE_COMMAND} -S "${project}" -B "${SCRATCH}/build" ${options})
  run(${CMAKE_COMMAND} --build "${SCRATCH}/build")
  set(output "${output}" PARENT_SCOPE)
endfunction()

function(expect_files what present)
  foreach(file IN LISTS ARGN)
    if(present AND NOT EXISTS "${game}/${file}")
      message(FATAL_ERROR "${what}: ${file} is gone from the game folder")
    elseif(NOT present AND EXISTS "${game}/${file}")
      message(FATAL_ERROR "${what}: ${file} is still in the game folder")
    endif()
  endforeach()
endfunction()

configure_and_build(${kept} ${left} Data/Gui/)
expect_files("a first build" TRUE ${kept} ${left} Data/Gui/Written.xml)
string(FIND "${output}" "${removing_line}" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "a first build removes something:\n${output}")
endif()

foreach(file IN LISTS players)
  file(WRITE "${game}/${file}" "the player's\n")
endforeach()
file(WRITE "${SCRATCH}/outside.txt" "not the game's\n")
file(APPEND "${SCRATCH}/build/game_pieces.txt.staged" "piece ../../outside.txt\n")
configure_and_build(${kept})
expect_files("a build with pieces left out" TRUE ${kept} ${players} Data/Gui/Written.xml)
expect_files("a build with pieces left out" FALSE ${left})
foreach(file IN LISTS left)
  string(FIND "${output}" "Removing ${game}/${file}: ${removing_line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the build removed ${file} without a line saying so:\n${output}")
  endif()
endforeach()
if(NOT EXISTS "${SCRATCH}/outside.txt")
  message(FATAL_ERROR "a list naming a path outside the game folder removed it")
endif()

run(${CMAKE_COMMAND} --build "${SCRATCH}/build")
string(FIND "${output}" "${removing_line}" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "a build with nothing left out removes something:\n${output}")
endif()
expect_files("a second build" TRUE ${kept} ${players})
file(REMOVE_RECURSE "${SCRATCH}")
