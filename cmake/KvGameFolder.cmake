# kv_game_folder_pieces()
#
# Call once every piece is registered (at the end of the top-level list).
# Writes the build's list of what it stages into the game folder
# (KV_GAME_PIECES_FILE): a line "piece <path>" for each file or folder of
# the global property KV_GAME_PIECES, a line "players <folder>" for each
# folder of KV_PLAYERS_FOLDERS, where players
# add files. Each piece is registered where it is staged, as the path below
# KV_GAME_DIR: a module its file, a tool its files, or a folder where a tool
# writes a whole tree whose files it does not name.
#
# Every build then takes out of the game folder each file piece of the list
# the previous build ran with that the list no longer holds
# (cmake/RemoveUnstagedPieces.cmake): a module whose source went stays no
# longer staged, where the game would load it. What no list named is never
# removed, nor a folder: the settings, progress files, log and anything else
# a player put there stay.
function(kv_game_folder_pieces)
  get_property(pieces GLOBAL PROPERTY KV_GAME_PIECES)
  get_property(players_folders GLOBAL PROPERTY KV_PLAYERS_FOLDERS)
  list(REMOVE_DUPLICATES pieces)
  list(REMOVE_DUPLICATES players_folders)
  list(SORT pieces)
  list(TRANSFORM pieces PREPEND "piece ")
  list(TRANSFORM players_folders PREPEND "players ")
  list(APPEND pieces ${players_folders})
  list(JOIN pieces "\n" pieces)
  file(GENERATE OUTPUT ${KV_GAME_PIECES_FILE} CONTENT "${pieces}\n")
  add_custom_target(game_folder_pieces ALL
    ${CMAKE_COMMAND} -DPIECES=${KV_GAME_PIECES_FILE} -DREMEMBERED=${KV_GAME_PIECES_FILE}.staged
      -DGAME=${KV_GAME_DIR} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RemoveUnstagedPieces.cmake
    COMMENT "Looking for pieces the game folder no longer gets" VERBATIM)
endfunction()
