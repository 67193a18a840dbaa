# cmake -DDATA=<data tree> -DSCRATCH=<folder> -DGENERATOR=<generator> [-DMAKE_PROGRAM=<tool>]
#   -P game_folder_staging.cmake
# Configures and builds the data tree's staging in a scratch build folder, as
# tools/play.sh and tools/test.sh configure and build the game's: a fresh
# game folder gets the authored settings and render settings, and the build
# says it staged them; settings a player changed stay through a configure
# and a build, which stage nothing and say nothing of staging; a game folder
# that lost them gets the authored ones again at the next build. The build's
# folder of shipped files holds the authored ones throughout.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${SCRATCH}")
set(project "${CMAKE_CURRENT_LIST_DIR}/game_folder_staging")
set(staging_line "Staging the shipped settings")
# Each file the player owns: its place in the game folder and what the
# player's game or the player wrote there.
set(files Data/config.txt Drawcore.cfg)
set(played_Data/config.txt
  "<config><screen><fullscreen value=\"true\" /></screen><sound><FXVolume value=\"178\" /></sound></config>\n")
set(played_Drawcore.cfg "<?xml version=\"1.0\"?>\n<drawcore>\n  <usevsync value=\"1\"/>\n</drawcore>\n")

include("${CMAKE_CURRENT_LIST_DIR}/run_or_fail.cmake")

function(configure)
  set(options -G "${GENERATOR}" -DKV_DATA_SOURCE=${DATA})
  if(MAKE_PROGRAM)
    list(APPEND options -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
  endif()
  run(${CMAKE_COMMAND} -S "${project}" -B "${SCRATCH}" ${options})
endfunction()

# Builds; staged: whether the build must say it staged each file named.
function(build)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "STAGED")
  run(${CMAKE_COMMAND} --build "${SCRATCH}")
  foreach(file IN LISTS files)
    string(FIND "${output}" "${staging_line} ${SCRATCH}/game/${file}" at)
    if(file IN_LIST arg_STAGED AND at EQUAL -1)
      message(FATAL_ERROR "the build staged ${file} without a line saying so:\n${output}")
    endif()
  endforeach()
  if(NOT arg_STAGED)
    string(FIND "${output}" "${staging_line}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "a build that stages nothing says it stages:\n${output}")
    endif()
  endif()
endfunction()

# Each file holds what the player wrote (played) or what the data tree
# holds (authored).
function(expect holds what)
  foreach(file IN LISTS files)
    set(place "${SCRATCH}/game/${file}")
    if(holds STREQUAL "played")
      set(expected "${played_${file}}")
    else()
      file(READ "${DATA}/${file}" expected)
    endif()
    if(NOT EXISTS "${place}")
      message(FATAL_ERROR "${what}: the game folder has no ${file}")
    endif()
    file(READ "${place}" actual)
    if(NOT actual STREQUAL expected)
      message(FATAL_ERROR "${what}: ${file} holds\n${actual}\ninstead of\n${expected}")
    endif()
    file(READ "${DATA}/${file}" authored)
    file(READ "${SCRATCH}/shipped/${file}" shipped)
    if(NOT shipped STREQUAL authored)
      message(FATAL_ERROR "${what}: the build's shipped ${file} holds\n${shipped}")
    endif()
  endforeach()
endfunction()

configure()
build(STAGED ${files})
expect(authored "a fresh game folder")

foreach(file IN LISTS files)
  file(WRITE "${SCRATCH}/game/${file}" "${played_${file}}")
endforeach()
configure()
expect(played "a configure over a player's settings")
build()
expect(played "a build over a player's settings")

foreach(file IN LISTS files)
  file(REMOVE "${SCRATCH}/game/${file}")
endforeach()
build(STAGED ${files})
expect(authored "a build into a game folder without settings")

file(REMOVE_RECURSE "${SCRATCH}")
