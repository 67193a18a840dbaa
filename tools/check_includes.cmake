# cmake -DROOT=<source folder> -P check_includes.cmake
#
# Fails when the project's includes run in a circle. Includes of the
# project's own headers count however they are written, in quotes or in
# angle brackets, from the top of the tree, from include/ or (in quotes)
# relative to the including file, which the compiler tries first.
#  - a header that, through the headers it includes, includes itself;
#  - code that includes a higher layer than its own. The layers, lowest
#    first: include (the shared contracts), platform, core, engine, plugins,
#    game, tools. Tests (tests/ folders) may reach higher (an engine test
#    drives the real loaders), but only tools/ includes tools/, so that game/
#    and tools/ never depend on each other both ways.
#  - code of one plug-in module that includes another module (each is a
#    shared object of its own);
#  - code that includes a higher folder of its own layer. Every file of a
#    layer with folders lies in one of them (tests in the tests/ folders of
#    the layer or of a folder); test helpers (testing/) and benchmarks
#    (bench/) sit in the folder of the highest one they use. The folders,
#    lowest first, are below; include/ and core/ are one folder each.
set(layers include platform core engine plugins game tools)

# platform/: one folder per platform service. The fonts come first, before
# the message box (os, which writes its text through them) and the
# clipboard (which converts text through them), and the files before the
# sound (which opens its files through them).
set(folders_platform font os files clipboard shell inet sound dinput window gfx9)
# engine/: value types, strings and lists; images; geometry data; shaders;
# the 2D batch and fonts; the scene graph and the mesh resource; the object
# records and the factory that make scene objects; the services object.
set(folders_engine base image geometry shader draw2d scene objects services)
# plugins/: one folder per module; no module includes another, so their
# order is only the build's.
set(folders_plugins config pngloader ddsloader input render gui)
set(apart_plugins TRUE)
# game/: widgets (the GUI widgets), state (the game object's and the
# application's records, the settings, the camera modes), rules (the board
# and its moves, collections, level sources, the random generator, the
# jingle interface), sound, screens, scene (the 3D scenes, which show the
# counters), play (the mode machine, the play update and the game's input)
# and app (start-up, window, loop and the application object). A record may
# sit low while a higher folder defines the functions that drive it.
set(folders_game widgets state rules sound screens scene play app)
# tools/: the painting library, the data builders that paint with it, the
# screens tool (whose word images the level tool paints titles with), the
# level tool and the replay tool.
set(folders_tools paint figures icons sounds textures screens levels replay)

set(files "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.c)
  list(APPEND files ${found})
endforeach()
# The trees with faults planted for this check's own tests are trees of
# their own.
list(FILTER files EXCLUDE REGEX "^tools/tests/include_circle/")

function(layer_of path out)
  string(REGEX MATCH "^[^/]+" top "${path}")
  list(FIND layers "${top}" index)
  set(${out} ${index} PARENT_SCOPE)
endfunction()

# The file's folder and its place in its layer's order: -1 in a layer
# without folders, -2 in a folder of no place (or at the top of a layer
# with folders).
function(folder_of path out_index out_layer)
  string(REGEX MATCH "^[^/]+" top "${path}")
  set(index -1)
  if(DEFINED folders_${top})
    set(index -2)
    if(path MATCHES "^${top}/([^/]+)/")
      list(FIND folders_${top} "${CMAKE_MATCH_1}" found)
      if(NOT found EQUAL -1)
        set(index ${found})
      endif()
    endif()
  endif()
  set(${out_index} ${index} PARENT_SCOPE)
  set(${out_layer} ${top} PARENT_SCOPE)
endfunction()

set(errors "")
# Files of a folder the lists below do not name, and includes of them: no
# circle, but the check cannot place them.
set(unlisted "")
set(headers "")
foreach(file IN LISTS files)
  layer_of(${file} file_layer)
  folder_of(${file} file_folder file_top)
  string(REGEX MATCH "/tests/" is_test "/${file}")
  if(NOT is_test AND file_folder EQUAL -2)
    list(APPEND unlisted "${file} lies in no folder of ${file_top}/")
  endif()
  string(MAKE_C_IDENTIFIER "${file}" id)
  set(edges_${id} "")
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  get_filename_component(file_dir "${file}" DIRECTORY)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*" "\\1;\\2" form_and_name "${line}")
    list(GET form_and_name 0 form)
    list(GET form_and_name 1 name)
    set(candidates "")
    if(form STREQUAL "\"")
      list(APPEND candidates "${file_dir}/${name}")
    endif()
    list(APPEND candidates "${name}" "include/${name}")
    set(included "")
    foreach(candidate IN LISTS candidates)
      cmake_path(NORMAL_PATH candidate)
      if(NOT candidate MATCHES "^\\.\\./" AND EXISTS ${ROOT}/${candidate} AND NOT IS_DIRECTORY ${ROOT}/${candidate})
        set(included ${candidate})
        break()
      endif()
    endforeach()
    if(NOT included)
      continue()
    endif()
    layer_of(${included} included_layer)
    folder_of(${included} included_folder included_top)
    if(NOT is_test AND included_layer GREATER file_layer)
      list(APPEND errors "${file} includes ${included}, a higher layer")
    endif()
    if(NOT is_test AND included_top STREQUAL file_top AND file_folder GREATER -1)
      if(apart_${file_top} AND included_folder GREATER -1 AND NOT included_folder EQUAL file_folder)
        list(APPEND errors "${file} includes ${included}, another module of ${file_top}/")
      elseif(included_folder GREATER file_folder)
        list(APPEND errors "${file} includes ${included}, a higher folder of ${file_top}/")
      elseif(included_folder EQUAL -2)
        list(APPEND unlisted "${file} includes ${included}, which lies in no folder of ${file_top}/")
      endif()
    endif()
    if(is_test AND included MATCHES "^tools/" AND NOT file MATCHES "^tools/")
      list(APPEND errors "${file} includes ${included} of tools/")
    endif()
    if(file MATCHES "\\.h$" AND included MATCHES "\\.h$" AND NOT included STREQUAL file)
      list(APPEND edges_${id} ${included})
    endif()
  endforeach()
  if(file MATCHES "\\.h$")
    list(APPEND headers ${file})
  endif()
endforeach()

# Headers that include nothing left are taken away until none is; what
# stays lies on a circle or leads into one.
set(left ${headers})
set(changed TRUE)
while(changed)
  set(changed FALSE)
  set(next "")
  foreach(header IN LISTS left)
    string(MAKE_C_IDENTIFIER "${header}" id)
    set(open FALSE)
    foreach(included IN LISTS edges_${id})
      list(FIND left ${included} at)
      if(NOT at EQUAL -1)
        set(open TRUE)
        break()
      endif()
    endforeach()
    if(open)
      list(APPEND next ${header})
    else()
      set(changed TRUE)
    endif()
  endforeach()
  set(left ${next})
endwhile()
foreach(header IN LISTS left)
  list(APPEND errors "${header} is on or leads into a circle of headers")
endforeach()

list(LENGTH files count)
set(report "")
if(errors)
  list(JOIN errors "\n  " text)
  string(APPEND report "Include circles:\n  ${text}\n")
endif()
if(unlisted)
  list(JOIN unlisted "\n  " text)
  # A new folder goes into its layer's list here and in MAINTAINERS.md.
  string(APPEND report "Folders the check does not list:\n  ${text}\n")
endif()
if(report)
  message(FATAL_ERROR "${report}")
endif()
message(STATUS "${count} files: no header circle, every layer and every folder includes only its own or lower ones, no plug-in module another")
