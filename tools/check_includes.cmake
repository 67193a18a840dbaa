# cmake -DROOT=<source folder> -P check_includes.cmake
#
# Fails when the project's includes run in a circle:
#  - a header that, through the headers it includes, includes itself;
#  - code that includes a higher layer than its own. The layers, lowest
#    first: include (the shared contracts), platform, core, engine, plugins,
#    game, tools. Tests, test helpers and benchmarks may reach higher (an
#    engine test drives the real loaders), but only tools/ includes tools/,
#    so that game/ and tools/ never depend on each other both ways.
#  - inside game/, code that includes a higher folder than its own. The
#    game's folders, lowest first: widgets (the GUI widgets), state (the
#    game object's and the application's records, the settings), rules (the
#    board and its moves, collections, level sources, the random generator,
#    the jingle interface), sound, screens, scene (the 3D scenes, which show
#    the counters), play (the mode machine, the play update and the game's
#    input) and app (start-up, window, loop and the application object). A
#    record may sit low while a higher folder defines the functions that
#    drive it; every file of game/ outside tests lies in one of them.
set(layers include platform core engine plugins game tools)
set(game_layers widgets state rules sound screens scene play app)
set(test_pattern "/(tests|testing|image_testing|bench)/")

set(files "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.c)
  list(APPEND files ${found})
endforeach()

function(layer_of path out)
  string(REGEX MATCH "^[^/]+" top "${path}")
  list(FIND layers "${top}" index)
  set(${out} ${index} PARENT_SCOPE)
endfunction()

# The folder's place among the game's folders, -1 outside game/ or in a
# folder of no place.
function(game_layer_of path out)
  set(index -1)
  if(path MATCHES "^game/([^/]+)/")
    list(FIND game_layers "${CMAKE_MATCH_1}" index)
  endif()
  set(${out} ${index} PARENT_SCOPE)
endfunction()

set(errors "")
set(headers "")
foreach(file IN LISTS files)
  layer_of(${file} file_layer)
  game_layer_of(${file} file_game_layer)
  string(REGEX MATCH "${test_pattern}" is_test "/${file}")
  if(NOT is_test AND file MATCHES "^game/" AND file_game_layer EQUAL -1)
    list(APPEND errors "${file} lies in no folder of the game's layers")
  endif()
  string(MAKE_C_IDENTIFIER "${file}" id)
  set(edges_${id} "")
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" name "${line}")
    if(EXISTS ${ROOT}/${name})
      set(included ${name})
    elseif(EXISTS ${ROOT}/include/${name})
      set(included include/${name})
    else()
      continue()
    endif()
    layer_of(${included} included_layer)
    if(NOT is_test AND included_layer GREATER file_layer)
      list(APPEND errors "${file} includes ${included}, a higher layer")
    endif()
    game_layer_of(${included} included_game_layer)
    if(NOT is_test AND file_game_layer GREATER -1 AND included_game_layer GREATER file_game_layer)
      list(APPEND errors "${file} includes ${included}, a higher folder of game/")
    endif()
    if(NOT is_test AND file MATCHES "^game/" AND included MATCHES "^game/" AND included_game_layer EQUAL -1)
      list(APPEND errors "${file} includes ${included}, which lies in no folder of the game's layers")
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
if(errors)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "Include circles:\n  ${text}")
endif()
message(STATUS "${count} files: no header circle, every layer and every folder of game/ includes only its own or lower ones")
