# cmake -DDATA=<data tree> -DSCRATCH=<folder> -DGENERATOR=<generator> [-DMAKE_PROGRAM=<tool>]
#   -P game_folder_staging.cmake
# Configures and builds the data tree's staging in a scratch build folder, as
# tools/play.sh and tools/test.sh configure and build the game's: a fresh
# game folder gets the authored settings, settings a player changed stay
# through a configure and a build, and a game folder that lost them gets the
# authored ones again at the next build.
file(REMOVE_RECURSE "${SCRATCH}")
set(project "${CMAKE_CURRENT_LIST_DIR}/game_folder_staging")
set(settings "${SCRATCH}/game/Data/config.txt")
file(READ "${DATA}/Data/config.txt" authored)
set(played "<config><screen><fullscreen value=\"true\" /></screen><sound><FXVolume value=\"178\" /></sound></config>\n")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${output}")
  endif()
endfunction()

function(configure)
  set(options -G "${GENERATOR}" -DKV_DATA_SOURCE=${DATA})
  if(MAKE_PROGRAM)
    list(APPEND options -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
  endif()
  run(${CMAKE_COMMAND} -S "${project}" -B "${SCRATCH}" ${options})
endfunction()

function(build)
  run(${CMAKE_COMMAND} --build "${SCRATCH}")
endfunction()

function(expect_settings expected what)
  if(NOT EXISTS "${settings}")
    message(FATAL_ERROR "${what}: the game folder has no Data/config.txt")
  endif()
  file(READ "${settings}" actual)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${what}: Data/config.txt holds\n${actual}\ninstead of\n${expected}")
  endif()
endfunction()

configure()
build()
expect_settings("${authored}" "a fresh game folder")

file(WRITE "${settings}" "${played}")
configure()
expect_settings("${played}" "a configure over a player's settings")
build()
expect_settings("${played}" "a build over a player's settings")

file(REMOVE "${settings}")
build()
expect_settings("${authored}" "a build into a game folder without settings")

file(REMOVE_RECURSE "${SCRATCH}")
