# The installed package as a program outside the project meets it, for both kinds of library.
#
# This build, installed into a fresh prefix: only public headers and the two libraries go in,
# with the examples, and the demo with its media; the consumer program builds with find_package (every installed header also
# compiled alone) and with one g++ line through pkg-config, and runs; the installed examples
# build against the package; the demo's and the examples' sources find every header they
# include among the installed ones.
#
# Then a parent project with targets of its own named engine and platform adds the source tree
# with add_subdirectory, building the other kind of library than this build (shared when this
# build is static, as it is by default). It gets the engine and platform alone, keeps its own
# build type, and its program runs against them in its build tree. That build, installed, is
# checked as the first was, its programs built in C++23 (the program's own choice of standard).
#
# Shared libraries are installed as the versioned file, the link named for the soname (major
# and minor version) and the link for the linker; pkg-config lists the libraries they link
# themselves as private.
#
# Needs a display for the runs (the suite runs under xvfb-run).
#   -DBUILD_DIR=<project build>  -DSOURCE_DIR=<this folder>  -DPROJECT_DIR=<source root>
#   -DWORK_DIR=<scratch>
#   -DCXX=<compiler>  -DEXTRA_FLAGS=<flags for all builds, e.g. the sanitizers'>
#   CTEST_PARALLEL_LEVEL in the environment: the number of build jobs (2 without it)
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " line "${ARGV}")
    message(FATAL_ERROR "failed (${status}): ${line}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

# Fails unless the names (folders dropped) of the files under `dir` that match the patterns
# (ARGN) are exactly `expected`, in sorted order.
function(expect_files dir expected what)
  list(TRANSFORM ARGN PREPEND ${dir}/ OUTPUT_VARIABLE patterns)
  file(GLOB_RECURSE found RELATIVE ${dir} ${patterns})
  string(REGEX REPLACE "[^;]*/" "" names "${found}")
  list(SORT names)
  if(NOT names STREQUAL "${expected}")
    message(FATAL_ERROR "${what}: expected ${expected}, installed ${found}")
  endif()
endfunction()

# The installed tree under `prefix` holds public headers only, under include/lapiz3d, and the
# two libraries of the kind `shared` says (not the test library).
function(check_installed prefix shared)
  foreach(internal engine/global.h engine/loader/b3d.h engine/collision/octree.h platform/internal.h
                   platform/for_engine.h platform/seam_state.h platform/testing.h
                   platform/input_keymap.h platform/gl_state.h engine/handle_access.h
                   platform/pixmap_class.h platform/image2d_class.h platform/audio_class.h)
    if(EXISTS ${prefix}/include/lapiz3d/${internal})
      message(FATAL_ERROR "installed an internal header: ${internal}")
    endif()
  endforeach()
  # The engine's installed headers give a program commands and opaque handles: no class of the
  # engine is defined there (opaque.cpp in the consumer checks them by name), no type but the
  # values the commands pass (CubeFace, CubeFaceTexels) and the entity handles (EntityRef and
  # its kinds, with their hashes) is, and no variable but constants is declared.
  file(GLOB_RECURSE engine_headers ${prefix}/include/lapiz3d/engine/*.h)
  foreach(header ${engine_headers})
    file(READ ${header} text)
    string(REGEX REPLACE "//[^\n]*" "" text "${text}")
    string(REGEX MATCHALL "(class|struct)[ \t\n]+[A-Za-z_0-9]+[^;{()]*{" defined "${text}")
    foreach(definition ${defined})
      if(NOT definition MATCHES "^(struct CubeFace|struct CubeFaceTexels|class (Entity|Pivot|Camera|Light|Mesh|Sprite|Bone)Ref|struct std::hash<(Entity|Pivot|Camera|Light|Mesh|Sprite|Bone)Ref>)[ \t\n:{]")
        message(FATAL_ERROR "${header} defines a type of the engine: ${definition}")
      endif()
    endforeach()
    string(REGEX MATCHALL "\n[ \t]*(static|extern|inline)[ \t][^;]*;" variables "${text}")
    foreach(variable ${variables})
      if(NOT variable MATCHES "constexpr|\\(")
        message(FATAL_ERROR "${header} declares a variable a program can write: ${variable}")
      endif()
    endforeach()
  endforeach()
  file(GLOB top RELATIVE ${prefix}/include ${prefix}/include/*)
  if(NOT top STREQUAL "lapiz3d")
    message(FATAL_ERROR "the include folder holds more than lapiz3d/: ${top}")
  endif()

  set(expected "")
  foreach(layer engine platform)
    set(name liblapiz3d_${layer})
    if(NOT shared)
      list(APPEND expected ${name}.a)
      continue()
    endif()
    list(APPEND expected ${name}.so ${name}.so.${soversion} ${name}.so.${version})
    run(${READELF} -d ${prefix}/lib/${name}.so.${version})
    if(NOT last_output MATCHES "SONAME[^\n]*\\[${name}\\.so\\.${soversion}\\]")
      message(FATAL_ERROR "${name}: no soname of version ${soversion}:\n${last_output}")
    endif()
  endforeach()
  list(SORT expected)
  expect_files(${prefix} "${expected}" "the libraries" *.a *.so*)
endfunction()

# Consumers built against `prefix` (libraries shared or not) into `work`, and run: with
# find_package (ARGN: more settings), then with one g++ line through pkg-config in the C++
# standard `std`. A program built against shared libraries finds them through its run path.
function(check_consumers prefix shared work std)
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/consumer -B ${work}/cmake-build
      -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}"
      "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}" ${ARGN})
  run(${CMAKE_COMMAND} --build ${work}/cmake-build --parallel ${jobs})
  run(${work}/cmake-build/consumer)
  message(STATUS "find_package (${prefix}): ${last_output}")

  set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
  run(pkg-config --cflags lapiz3d)
  if(last_output MATCHES "-std=")
    message(FATAL_ERROR "pkg-config chooses the program's C++ standard: ${last_output}")
  endif()
  run(pkg-config --cflags --libs lapiz3d)
  string(STRIP "${last_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  separate_arguments(extra UNIX_COMMAND "${EXTRA_FLAGS}")
  run(${CXX} ${extra} -std=${std} ${SOURCE_DIR}/consumer/main.cpp ${SOURCE_DIR}/consumer/handles.cpp
      -o ${work}/consumer-pc ${flags} -Wl,-rpath,${prefix}/lib)
  run(${work}/consumer-pc)
  message(STATUS "pkg-config (${prefix}): ${last_output}")

  # Static libraries need the system libraries on every program's link line, shared ones only
  # for a static link.
  run(pkg-config --libs lapiz3d)
  lapiz_matches(listed "${last_output}" "-lpng")
  if(listed STREQUAL shared)
    message(FATAL_ERROR "pkg-config --libs of libraries with shared=${shared}: ${last_output}")
  endif()
  run(pkg-config --libs --static lapiz3d)
  if(NOT last_output MATCHES "-lpng" OR NOT last_output MATCHES "-lvorbisfile")
    message(FATAL_ERROR "pkg-config --static lists no system libraries: ${last_output}")
  endif()
endfunction()

# The lines a program writes with handles compile with each compiler (GCC, and clang when there
# is one) on the headers installed under `prefix`, and the lines refused.cpp holds do not: the
# file compiles as it is, and fails for each of its cases (LAPIZ_REFUSED=1, 2, ...), where a
# case of a handle of another kind must be refused with the sentence that names the narrowing.
function(check_handle_lines prefix std)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
  run(pkg-config --cflags lapiz3d)
  string(STRIP "${last_output}" cflags)
  separate_arguments(cflags UNIX_COMMAND "${cflags}")
  set(compilers ${CXX})
  find_program(CLANGXX NAMES clang++-14 clang++)
  if(CLANGXX)
    list(APPEND compilers ${CLANGXX})
  endif()
  file(STRINGS ${SOURCE_DIR}/consumer/refused.cpp cases REGEX "^#(el)?if LAPIZ_REFUSED == [0-9]+")
  list(LENGTH cases count)
  if(count LESS 10)
    message(FATAL_ERROR "refused.cpp holds ${count} cases: it reads nothing")
  endif()
  foreach(compiler ${compilers})
    set(check ${compiler} -std=${std} -fsyntax-only -Wall -Wextra -Werror ${cflags})
    run(${check} ${SOURCE_DIR}/consumer/handles.cpp)
    run(${check} ${SOURCE_DIR}/consumer/refused.cpp)
    foreach(line ${cases})
      string(REGEX MATCH "== ([0-9]+) // (.*)" found "${line}")
      set(case ${CMAKE_MATCH_1})
      set(what "${CMAKE_MATCH_2}")
      execute_process(COMMAND ${check} -DLAPIZ_REFUSED=${case} ${SOURCE_DIR}/consumer/refused.cpp
                      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
      if(status EQUAL 0)
        message(FATAL_ERROR "${compiler} compiles what a program must not write: ${what}")
      endif()
      if(what MATCHES "camera is|narrowed" AND NOT err MATCHES "narrow with As")
        message(FATAL_ERROR "${compiler} refuses ${what} without naming the narrowing:\n${err}")
      endif()
    endforeach()
    message(STATUS "${compiler}: the handle lines compile, the ${count} refused ones do not")
  endforeach()
endfunction()

# Sets `var` to ON or OFF, as `text` matches `regex` or not.
function(lapiz_matches var text regex)
  set(${var} OFF PARENT_SCOPE)
  if(text MATCHES "${regex}")
    set(${var} ON PARENT_SCOPE)
  endif()
endfunction()

# Its builds take the test run's job count, not every core: CTEST_PARALLEL_LEVEL, which ctest
# reads as its own job count and tools/dev.sh sets to the run's (-j N, JOBS=N or nproc), so a
# run given fewer jobs on a shared machine keeps to them. Without it (ctest -jN by hand), 2.
set(jobs 2)
if("$ENV{CTEST_PARALLEL_LEVEL}" MATCHES "^[1-9][0-9]*$")
  set(jobs $ENV{CTEST_PARALLEL_LEVEL})
endif()
find_program(READELF readelf REQUIRED)
file(STRINGS ${PROJECT_DIR}/CMakeLists.txt version_line REGEX "^project\\(lapiz3d VERSION")
string(REGEX MATCH "([0-9]+)\\.([0-9]+)\\.[0-9]+" version "${version_line}")
set(soversion ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
file(STRINGS ${BUILD_DIR}/CMakeCache.txt cached REGEX "^BUILD_SHARED_LIBS:BOOL=")
string(TOUPPER "${cached}" cached)
lapiz_matches(shared "${cached}" "=(ON|TRUE|YES|1)$")
lapiz_matches(other_kind "${shared}" "OFF")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# ---- This build ----
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
check_installed(${prefix} ${shared})
# The examples to start from, with the files they load and their build.
expect_files(${prefix}/share/lapiz3d/examples
             "CMakeLists.txt;character.b3d;character.cpp;glow.png;leaves.png;overlay.cpp;scene.cpp;walk.cpp"
             "the examples" *)
check_consumers(${prefix} ${shared} ${WORK_DIR} c++20 -DLAPIZ_CHECK_HEADERS=ON)
check_handle_lines(${prefix} c++20)

# The demo with every file of its media folder beside it, where it looks for them, reached
# through its link in bin/; with shared libraries it finds them from where it lies.
set(demo_dir ${prefix}/libexec/lapiz3d)
if(NOT EXISTS ${demo_dir}/demo OR NOT IS_SYMLINK ${prefix}/bin/lapiz3d-demo)
  message(FATAL_ERROR "no demo in ${demo_dir}, or no link to it in ${prefix}/bin")
endif()
file(REAL_PATH ${prefix}/bin/lapiz3d-demo linked)
file(REAL_PATH ${demo_dir}/demo demo_program)
if(NOT linked STREQUAL demo_program)
  message(FATAL_ERROR "bin/lapiz3d-demo leads to ${linked}, not to the demo")
endif()
file(GLOB made RELATIVE ${BUILD_DIR}/bin/media ${BUILD_DIR}/bin/media/*)
list(SORT made)
expect_files(${demo_dir}/media "${made}" "the demo's media" *)
if(shared)
  run(${READELF} -d ${demo_dir}/demo)
  if(NOT last_output MATCHES "\\$ORIGIN/\\.\\./\\.\\./lib")
    message(FATAL_ERROR "the installed demo has no run path to lib/:\n${last_output}")
  endif()
endif()

# The installed examples build against the package found from where they lie, and their files
# land where the programs look (examples/ beside them).
set(examples ${WORK_DIR}/examples-build)
run(${CMAKE_COMMAND} -S ${prefix}/share/lapiz3d/examples -B ${examples}
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}")
run(${CMAKE_COMMAND} --build ${examples} --parallel ${jobs})
foreach(file character scene walk overlay examples/character.b3d examples/glow.png
             examples/leaves.png)
  if(NOT EXISTS ${examples}/${file})
    message(FATAL_ERROR "the installed examples' build made no ${file}")
  endif()
endforeach()

# The demo and the examples are programs on the public header: their sources (all but the
# demo's frame-capture runner, which is the tests') find every header they include among the
# installed ones or in their own folder.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(pkg-config --cflags lapiz3d)
string(STRIP "${last_output}" cflags)
separate_arguments(cflags UNIX_COMMAND "${cflags}")
file(COPY ${PROJECT_DIR}/demo DESTINATION ${WORK_DIR}/demo-root FILES_MATCHING PATTERN "*.h")
file(GLOB demo_sources ${PROJECT_DIR}/demo/*.cpp)
list(REMOVE_ITEM demo_sources ${PROJECT_DIR}/demo/capture.cpp)
file(GLOB example_sources ${PROJECT_DIR}/examples/*.cpp)
run(${CXX} -std=c++20 -MM ${cflags} -I${WORK_DIR}/demo-root ${demo_sources} ${example_sources})

# ---- A parent project, building the other kind ----
set(parent ${WORK_DIR}/parent)
file(WRITE ${parent}/own.cpp "int main() { return 0; }\n")
file(WRITE ${parent}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(parent LANGUAGES C CXX)
# Targets of the parent's own, named as the layers are.
add_library(engine STATIC own.cpp)
add_executable(platform own.cpp)
add_subdirectory(${PROJECT_DIR} lapiz3d)
add_executable(consumer ${SOURCE_DIR}/consumer/main.cpp ${SOURCE_DIR}/consumer/handles.cpp)
target_link_libraries(consumer PRIVATE lapiz3d::engine)
if(NOT CMAKE_BUILD_TYPE STREQUAL \"\")
  message(FATAL_ERROR \"build type forced on the parent: \${CMAKE_BUILD_TYPE}\")
endif()
")
run(${CMAKE_COMMAND} -S ${parent} -B ${parent}/build -DCMAKE_CXX_COMPILER=${CXX}
    -DBUILD_SHARED_LIBS=${other_kind} "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}" "-DCMAKE_SHARED_LINKER_FLAGS=${EXTRA_FLAGS}")
run(${CMAKE_COMMAND} --build ${parent}/build --target help)
foreach(target engine platform lapiz3d_engine lapiz3d_platform consumer)
  if(NOT last_output MATCHES "\\.\\.\\. ${target}\n")
    message(FATAL_ERROR "add_subdirectory: no target ${target}:\n${last_output}")
  endif()
endforeach()
foreach(target demo demo_core lapiz3d_platform_testing mediagen unit_tests gl_tests scene)
  if(last_output MATCHES "\\.\\.\\. ${target}\n")
    message(FATAL_ERROR "add_subdirectory builds more than the engine: ${target}")
  endif()
endforeach()
file(READ ${parent}/build/CMakeCache.txt cache)
# (FreeType is not checked: the system's X11 module looks for it on its own, optionally.)
if(cache MATCHES "GTest_DIR")
  message(FATAL_ERROR "add_subdirectory looked for the test framework")
endif()

# The program runs in the build tree, against the shared libraries there when they are shared.
run(${CMAKE_COMMAND} --build ${parent}/build --parallel ${jobs})
run(${READELF} -d ${parent}/build/consumer)
lapiz_matches(linked "${last_output}" "NEEDED[^\n]*liblapiz3d_engine\\.so\\.")
if(NOT linked STREQUAL other_kind)
  message(FATAL_ERROR "the parent's program, shared=${other_kind}:\n${last_output}")
endif()
run(${parent}/build/consumer)
message(STATUS "add_subdirectory, shared=${other_kind}: ${last_output}")

set(prefix ${WORK_DIR}/prefix-other)
run(${CMAKE_COMMAND} --install ${parent}/build --prefix ${prefix})
check_installed(${prefix} ${other_kind})
# The engine and platform alone: nothing of the demo.
if(EXISTS ${prefix}/libexec OR EXISTS ${prefix}/bin)
  message(FATAL_ERROR "add_subdirectory installs more than the engine: ${prefix}/libexec, bin")
endif()
check_consumers(${prefix} ${other_kind} ${WORK_DIR}/other c++23)
