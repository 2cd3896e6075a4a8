# The engine's folders stand in one order, each including only its own headers and those of the
# folders below it (HACKING.md, "Layout and build"), from the bottom:
#   math       vectors, matrices, geometry tests
#   core       the files at the top of engine/: handle types, flags, the engine state, TGlobal's
#              declarations
#   texture    brushes, textures, texture filters, cube-map values
#   scene      entities, pivots, cameras, lights
#   mesh       meshes, surfaces, sprites, normals, the ready-made shapes
#   collision  collision rules and passes, picking, the octree
#   animation  keyframes, bones, skinning, the world step
#   loader     the model loader
#   render     the camera pass, mesh drawing, cube-map reads, 2D text, the inspector
#   world      the display and world set-up (TGlobal's own)
#   commands   the command layer, which only programs include, and the handle boundary
# Every include under engine/ is written from the root of the tree ("engine/scene/entity.h",
# "platform/error.h") and names a file there, or is a system header in angle brackets: one
# written from the including file's folder ("pivot.h", "../collision/collision.h") fails the
# test, since the order could not be read from it.
# A folder that is not in the order fails the test until it is given its place. A class that
# needs what a higher folder does calls through a virtual its subclass overrides, or has that
# operation defined in the higher folder's files.
# As a control, every folder of the order must hold files, the command layer must be seen
# including the folders below it and the math headers included from above, so a look that reads
# nothing cannot pass.
#   -DROOT=<source tree>
cmake_minimum_required(VERSION 3.25)

set(order math core texture scene mesh collision animation loader render world commands)

# The layer a path under engine/ belongs to: its first folder, or core for the top-level files.
function(engine_layer path out)
  if(path MATCHES "^engine/([a-z_0-9]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} core PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/engine/*.cpp ${ROOT}/engine/*.h)

set(problems "")
set(unplaced "")
foreach(file ${sources})
  engine_layer(${file} from)
  set(has_files_${from} TRUE)
  list(FIND order ${from} from_rank)
  if(from_rank LESS 0)
    list(APPEND unplaced ${from})
    continue()
  endif()
  file(STRINGS ${ROOT}/${file} all_includes REGEX "^[ \t]*#[ \t]*include")
  set(includes "")
  foreach(line ${all_includes})
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">]")
      string(APPEND problems "  ${file}: an include not read: ${line}\n")
      continue()
    endif()
    set(quote "${CMAKE_MATCH_1}")
    set(named "${CMAKE_MATCH_2}")
    if(named MATCHES "(^|/)\\.\\.?/" OR (quote STREQUAL "\"" AND NOT EXISTS ${ROOT}/${named}))
      string(APPEND problems "  ${file}: ${line} is not written from the root of the tree\n")
    elseif(named MATCHES "^engine/")
      list(APPEND includes "${named}")
    endif()
  endforeach()
  foreach(header ${includes})
    engine_layer(${header} to)
    list(FIND order ${to} to_rank)
    if(to_rank LESS 0)
      list(APPEND unplaced ${to})
    elseif(to_rank GREATER from_rank)
      string(APPEND problems "  ${file} (${from}) includes ${header} (${to}), a folder above it\n")
    elseif(to_rank LESS from_rank)
      set(reaches_down_${from} TRUE)
      set(reached_from_above_${to} TRUE)
    endif()
  endforeach()
endforeach()

set(unread "")
foreach(layer ${order})
  if(NOT has_files_${layer})
    string(APPEND unread " no file in ${layer};")
  endif()
endforeach()
if(NOT reaches_down_commands)
  string(APPEND unread " the command layer includes nothing below it;")
endif()
if(NOT reached_from_above_math)
  string(APPEND unread " no math header is included from above;")
endif()
if(NOT unread STREQUAL "")
  message(FATAL_ERROR "the look at the engine's includes under ${ROOT} read too little:${unread}")
endif()
if(unplaced)
  list(REMOVE_DUPLICATES unplaced)
  message(FATAL_ERROR "engine folders without a place in the order of layers: ${unplaced}; "
                      "add each to the order in ${CMAKE_CURRENT_LIST_FILE} and HACKING.md")
endif()
if(NOT problems STREQUAL "")
  string(REPLACE ";" " " bottom_first "${order}")
  message(FATAL_ERROR "engine includes against the order of its folders (${bottom_first}, "
                      "bottom first) or not written from the root:\n${problems}")
endif()
