# cmake -DFROM=<file> -DTO=<file> -P StageMissingFile.cmake
# Copies FROM to TO only while TO does not exist, and says so. TO is a file
# the game or its player rewrites in the game folder, which is the player's
# from then on: a later build never puts the shipped one back over it.
if(NOT EXISTS "${TO}")
  cmake_path(GET TO PARENT_PATH folder)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${FROM}" "${TO}")
  message("Staging the shipped settings ${TO}: the game folder had none")
endif()
