# The engine's include arrows run one way, from the command layer down: the command layer
# (engine/commands/) is included by programs and by nothing else inside the engine, and the math
# folder (engine/math/) stands on nothing else of the engine. A class that needs what a command
# does calls the class operation the command forwards to.
# As a control, the same look must find the command layer including the classes below it and
# the math headers included from outside engine/math, so a look that reads nothing cannot pass.
#   -DROOT=<source tree>
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/engine/*.cpp ${ROOT}/engine/*.h)

set(problems "")
set(seen_commands_down FALSE)
set(seen_math_up FALSE)
foreach(file ${sources})
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]engine/")
  foreach(line ${includes})
    string(REGEX MATCH "engine/[a-z_0-9/]+\\.h" header "${line}")
    if(header MATCHES "^engine/commands/")
      if(NOT file MATCHES "^engine/commands/")
        string(APPEND problems "  ${file} includes ${header}: only the command layer and programs "
               "include the command headers; call the class operation instead\n")
      endif()
    elseif(file MATCHES "^engine/commands/")
      set(seen_commands_down TRUE)
    endif()
    if(file MATCHES "^engine/math/" AND NOT header MATCHES "^engine/math/")
      string(APPEND problems "  ${file} includes ${header}: the math folder stands on nothing "
             "else of the engine\n")
    elseif(header MATCHES "^engine/math/" AND NOT file MATCHES "^engine/math/")
      set(seen_math_up TRUE)
    endif()
  endforeach()
endforeach()

if(NOT seen_commands_down OR NOT seen_math_up)
  message(FATAL_ERROR "the look at the engine's includes under ${ROOT} found no command header "
                      "including a class header or no math header included: it reads nothing")
endif()
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "engine includes against the direction of its layers:\n${problems}")
endif()
