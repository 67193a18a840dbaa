# kv_add_module(<target> KIND core|plugin OUTPUT <path inside the game folder>
#               [DIRECTORY <folder>] [EXPORTS <symbols...>] SOURCES <files...>)
#
# DIRECTORY puts OUTPUT under another folder than the game folder (test
# modules stay out of the game). With the tests built, a test
# "<target>_exports_only_entry_points" checks that the module exports exactly
# its kind's entry points, or the EXPORTS given (a test module that leaves
# one out on purpose).
#
# Builds one deliverable of the engine: "Plugins/base.kv" (KIND core) or a
# "*.kvx" plug-in (KIND plugin). Symbols stay hidden except for the entry
# points named in the kind's version script, references bind inside the
# module, and static libraries linked in export nothing, so one module's
# globals never bind to another's.
function(kv_add_module target)
  cmake_parse_arguments(ARG "" "KIND;OUTPUT;DIRECTORY" "SOURCES;EXPORTS" ${ARGN})
  if(NOT ARG_DIRECTORY)
    set(ARG_DIRECTORY ${KV_GAME_DIR})
  endif()
  if(ARG_DIRECTORY STREQUAL KV_GAME_DIR)
    # The module's file is staged ("Plugins/<name>.kvx").
    set_property(GLOBAL APPEND PROPERTY KV_GAME_PIECES "${ARG_OUTPUT}")
  endif()
  if(ARG_KIND STREQUAL "core")
    set(map ${PROJECT_SOURCE_DIR}/cmake/core.map)
    set(entry_points CreateSystem)
  elseif(ARG_KIND STREQUAL "plugin")
    set(map ${PROJECT_SOURCE_DIR}/cmake/plugin.map)
    set(entry_points GetPlugInList CreatePlugIn CanBeUnloaded)
  else()
    message(FATAL_ERROR "kv_add_module: KIND must be core or plugin")
  endif()
  get_filename_component(dir "${ARG_OUTPUT}" DIRECTORY)
  get_filename_component(file "${ARG_OUTPUT}" NAME_WLE)
  get_filename_component(suffix "${ARG_OUTPUT}" LAST_EXT)

  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME "${file}"
    SUFFIX "${suffix}"
    LIBRARY_OUTPUT_DIRECTORY "${ARG_DIRECTORY}/${dir}"
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${map})
  target_compile_options(${target} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
  # Plug-ins must really unload when the manager frees them.
  if(ARG_KIND STREQUAL "plugin")
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${map} -Wl,-Bsymbolic -Wl,--exclude-libs,ALL -Wl,--no-undefined)

  if(KV_BUILD_TESTS)
    if(ARG_EXPORTS)
      set(entry_points ${ARG_EXPORTS})
    endif()
    string(REPLACE ";" "\\;" expected "${entry_points}")
    kv_add_test(${target}_exports_only_entry_points
      ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> "-DEXPECTED=${expected}"
              -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
  endif()
endfunction()
