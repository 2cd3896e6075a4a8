# The platform's internal headers are included only where they belong: the engine reaches the
# platform beyond its installed headers through platform/for_engine.h (and the GL state record),
# never through platform/internal.h, which the platform's own modules share (and their tests
# read); platform/seam_state.h, the state the test seams switch, is included by the platform's
# own source files only (testing.cpp and the modules that own that state), never by a header,
# the engine, the demo, the tools, the examples or the tests. So the seams' switches reach only
# the test library, and the engine sees only the three functions it uses.
# As a control, the same look must find testing.cpp including seam_state.h and some engine file
# including for_engine.h, so a look that reads nothing cannot pass.
#   -DROOT=<source tree>
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/platform/*.cpp ${ROOT}/platform/*.h
     ${ROOT}/engine/*.cpp ${ROOT}/engine/*.h ${ROOT}/demo/*.cpp ${ROOT}/demo/*.h
     ${ROOT}/tools/*.cpp ${ROOT}/tools/*.h ${ROOT}/examples/*.cpp ${ROOT}/examples/*.h
     ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h)

set(problems "")
set(seen_seam_state FALSE)
set(seen_for_engine FALSE)
foreach(file ${sources})
  file(STRINGS ${ROOT}/${file} includes
       REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]platform/(internal|seam_state|for_engine)\\.h[\">]")
  foreach(line ${includes})
    string(REGEX MATCH "platform/[a-z_]+\\.h" header "${line}")
    if(header STREQUAL "platform/seam_state.h")
      if(file STREQUAL "platform/testing.cpp")
        set(seen_seam_state TRUE)
      elseif(NOT file MATCHES "^platform/[^/]+\\.cpp$")
        string(APPEND problems "  ${file} includes ${header}: only the platform's modules that "
               "own the seams' state and platform/testing.cpp may\n")
      endif()
    elseif(header STREQUAL "platform/internal.h")
      if(file MATCHES "^(engine|demo|tools|examples)/")
        string(APPEND problems "  ${file} includes ${header}: outside the platform and its tests "
               "what the engine needs is in platform/for_engine.h\n")
      endif()
    elseif(header STREQUAL "platform/for_engine.h" AND file MATCHES "^engine/")
      set(seen_for_engine TRUE)
    endif()
  endforeach()
endforeach()

if(NOT seen_seam_state OR NOT seen_for_engine)
  message(FATAL_ERROR "the look at the includes under ${ROOT} found neither platform/testing.cpp "
                      "including platform/seam_state.h nor the engine including "
                      "platform/for_engine.h: it reads nothing")
endif()
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "internal platform headers included where they do not belong:\n${problems}")
endif()
