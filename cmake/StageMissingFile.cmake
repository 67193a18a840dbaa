# cmake -DFROM=<file> -DTO=<file> -P StageMissingFile.cmake
# Copies FROM to TO only while TO does not exist. TO is a file the game
# rewrites in its folder, which is the player's from then on: a later build
# never puts the authored one back over it.
if(NOT EXISTS "${TO}")
  cmake_path(GET TO PARENT_PATH folder)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${FROM}" "${TO}")
endif()
