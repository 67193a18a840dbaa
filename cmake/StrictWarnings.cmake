# kv_strict_warnings(<directory>)
#
# Compiles every C and C++ source of the targets made in <directory> and the
# folders below it with KV_STRICT_WARNINGS as well; with
# KV_WARNINGS_AS_ERRORS they fail the build like every other warning. Files
# under a tests/ or testing/ folder (the tests and the helpers only they link)
# are left out: their checks mix integer types freely. Call it once, after
# every target is made, so that a new file or target is covered without a
# line of its own.
set(KV_STRICT_WARNINGS -Wshadow -Wconversion)

function(kv_strict_warnings directory)
  list(GET KV_STRICT_WARNINGS 0 marker)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      # Generator expressions name another target's objects, strict or not
      # where that target is made.
      if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(c|cpp)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      # Generated sources lie in the build tree, which may sit inside the
      # source tree: the folder names that count start below either root.
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE generated)
      if(generated)
        cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_BINARY_DIR} OUTPUT_VARIABLE inside)
      else()
        cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE inside)
      endif()
      if(inside MATCHES "(^|/)(tests|testing)/")
        continue()
      endif()
      # A source that several targets of one folder share gets the options once.
      get_property(options SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY COMPILE_OPTIONS)
      if(NOT marker IN_LIST options)
        set_property(SOURCE ${path} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${KV_STRICT_WARNINGS})
      endif()
    endforeach()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    kv_strict_warnings(${subdirectory})
  endforeach()
endfunction()
