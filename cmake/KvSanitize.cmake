# kv_sanitizer_options(<directory>)
#
# Compiles cmake/sanitizer_options.cpp into every program made in <directory>
# and the folders below it, so that the sanitizer build's programs start with
# its runtime options however they are run (by CTest, by a test that starts
# the game, or by hand). Call it once, after every target is made.
function(kv_sanitizer_options directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/sanitizer_options.cpp)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    kv_sanitizer_options(${subdirectory})
  endforeach()
endfunction()
