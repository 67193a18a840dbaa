# cmake -DPIECES=<list> -DREMEMBERED=<file> -DGAME=<game folder> -P RemoveUnstagedPieces.cmake
# Removes from the game folder each file that the list the previous build
# ran with (REMEMBERED) names as a piece and the list of this build
# (PIECES) no longer does, with a line saying so, then remembers this
# build's list. A folder piece that left the list stays, as does anything
# no list named: a folder may hold a player's files, and what the build
# never staged is the player's.
cmake_minimum_required(VERSION 3.25)

function(read_pieces file out)
  set(pieces)
  if(EXISTS "${file}")
    file(STRINGS "${file}" lines REGEX "^piece ")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^piece " "" piece "${line}")
      list(APPEND pieces "${piece}")
    endforeach()
  endif()
  set(${out} "${pieces}" PARENT_SCOPE)
endfunction()

read_pieces("${REMEMBERED}" before)
read_pieces("${PIECES}" now)
foreach(piece IN LISTS before)
  # Only a path inside the game folder.
  if(piece IN_LIST now OR IS_ABSOLUTE "${piece}" OR piece MATCHES "(^|/)\\.\\.(/|$)" OR piece STREQUAL "")
    continue()
  endif()
  set(path "${GAME}/${piece}")
  if(IS_SYMLINK "${path}" OR (EXISTS "${path}" AND NOT IS_DIRECTORY "${path}"))
    file(REMOVE "${path}")
    message("Removing ${path}: the build no longer stages it")
  endif()
endforeach()
file(COPY_FILE "${PIECES}" "${REMEMBERED}")
