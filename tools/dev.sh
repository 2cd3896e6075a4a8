#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine.
#   tools/dev.sh run    install what is missing, build, run the program
#   tools/dev.sh test   what CI runs: install what is missing, build everything with GCC and
#                       the tests (build/), warnings as errors; run the whole test suite headless
#                       while the whole tree builds again with clang (build-clang/, warnings as
#                       errors, with the sanitizers, see fuzz); then the unit tests in that tree,
#                       under AddressSanitizer and UBSan, while the fuzz targets run for a while
#                       (FUZZ_SECONDS, 60 by default; see fuzz)
#   tools/dev.sh fuzz [SECONDS]
#                       build the libFuzzer targets in the clang tree (build-clang/: everything
#                       with clang 14, AddressSanitizer, UBSan and libFuzzer's coverage) and run
#                       each for SECONDS (default 30) on its seed corpus in tools/fuzz/corpus, all
#                       at once; fails when one finds a crash, a sanitizer report or a failed check
#   tools/dev.sh install [PREFIX]
#                       install what is missing, build the engine and platform in build/ (what
#                       run built is used as it is) and install them with their headers, CMake
#                       package, pkg-config module and the examples under PREFIX (default
#                       /usr/local), and the demo with its media (PREFIX/libexec/lapiz3d,
#                       started as PREFIX/bin/lapiz3d-demo)
#   tools/dev.sh reference  install Doxygen if missing, write the command reference to
#                       build/reference/
#   tools/dev.sh sanitize   the same suite built with AddressSanitizer and UBSan (build-asan/)
#   tools/dev.sh demo-check [bench_demo options]
#                       the whole demo run headless through bench_demo under AddressSanitizer and
#                       UBSan (build-asan/); takes several minutes, so it is not part of the suite
# Builds and test runs use as many jobs as the machine has cores (nproc); -j N (or -jN, before
# or after the verb) or JOBS=N in the environment sets another number, say on a machine shared
# with others. A verb not listed above prints this usage and exits 2 before anything is
# installed or built.
set -euo pipefail

usage() {
    echo "usage: $0 [-j N] run|test|fuzz [SECONDS]|install [PREFIX]|reference|sanitize|demo-check" >&2
    exit 2
}

jobs=${JOBS:-$(nproc)}
args=()
while [ $# -gt 0 ]; do
    case "$1" in
    -j)
        [ $# -ge 2 ] || usage
        jobs=$2
        shift 2
        ;;
    -j*)
        jobs=${1#-j}
        shift
        ;;
    *)
        args+=("$1")
        shift
        ;;
    esac
done
set -- "${args[@]+"${args[@]}"}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || usage

mode=${1:-run}
case "$mode" in
run | test | fuzz | install | reference | sanitize | demo-check) ;;
*) usage ;;
esac
# How long each fuzz target runs, checked here, before anything is installed or built. In the
# test run they share the machine with the sanitized unit tests, which take longer.
fuzz_seconds=${FUZZ_SECONDS:-60}
[ "$mode" = fuzz ] && fuzz_seconds=${2:-30}
if [ "$mode" = fuzz ] || [ "$mode" = test ]; then
    [[ "$fuzz_seconds" =~ ^[1-9][0-9]*$ ]] || {
        echo "$0: the fuzz time must be a whole number of seconds above 0, not '$fuzz_seconds'" >&2
        usage
    }
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}

# What the engine and platform need; the demo's media generator adds FreeType and the fonts,
# the tests GoogleTest and a virtual X server.
packages=(build-essential cmake pkg-config
          libsdl2-dev libsdl2-image-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
          libglew-dev libpng-dev libjpeg-dev zlib1g-dev libogg-dev libvorbis-dev libsamplerate0-dev libx11-dev)
packages+=(libfreetype-dev fonts-dejavu-core hershey-fonts-data)
case "$mode" in
run | install) ;;
reference) packages+=(doxygen) ;;
fuzz) packages+=(clang-14 libclang-rt-14-dev libgtest-dev) ;;
test) packages+=(libgtest-dev xvfb xauth clang-14 libclang-rt-14-dev doxygen) ;;
sanitize | demo-check) packages+=(libgtest-dev xvfb xauth) ;;
esac

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# install and reference take build/ as run or test left it (its settings too, BUILD_SHARED_LIBS
# among them), or configure it as run does.
if [ "$mode" = install ] || [ "$mode" = reference ]; then
    settings=()
    [ -f "$build/CMakeCache.txt" ] || settings=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAPIZ_TESTS=OFF)
    cmake -S "$root" -B "$build" "${settings[@]}"
fi
if [ "$mode" = reference ]; then
    cmake --build "$build" --target reference
    echo "The command reference: $build/reference/index.html"
    exit 0
fi
if [ "$mode" = install ]; then
    prefix=${2:-/usr/local}
    # What is installed, and no more (the demo and its media only when build/ has them).
    targets=(lapiz3d_engine lapiz3d_platform)
    grep -q '^LAPIZ_ENGINE_ONLY:BOOL=ON' "$build/CMakeCache.txt" || targets+=(example_media demo media)
    cmake --build "$build" -j "$jobs" --target "${targets[@]}"
    install_sudo=$sudo
    # A prefix of the user's own needs no sudo.
    mkdir -p "$prefix" 2>/dev/null && [ -w "$prefix" ] && install_sudo=
    $install_sudo cmake --install "$build" --prefix "$prefix"
    # Shared libraries in a system folder are found through the loader's cache.
    if [ -n "$install_sudo" ] || [ "$(id -u)" -eq 0 ]; then
        if find "$prefix"/lib* -maxdepth 2 -name 'liblapiz3d_engine.so*' | grep -q .; then
            $install_sudo ldconfig
        fi
    fi
    exit 0
fi

# The clang tree: the whole project (engine, platform, demo, tools, examples, tests) built by
# clang 14 with warnings as errors, so that what GCC lets through and clang does not fails CI.
# The same tree is the fuzz build: everything in it carries ASan, UBSan and libFuzzer's coverage,
# and its fuzz targets are what run_fuzzers runs. One tree serves both, so the sanitized
# libraries are compiled once. Arguments: the targets to build (none: all).
clang_build=${CLANG_BUILD_DIR:-$root/build-clang}
build_clang_tree() {
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$clang_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLAPIZ_TESTS=ON -DLAPIZ_FUZZ=ON -DLAPIZ_WERROR=ON >/dev/null
    local targets=()
    [ $# -eq 0 ] || targets=(--target "$@")
    cmake --build "$clang_build" -j "$jobs" "${targets[@]}"
}

# Runs each fuzz target of the clang tree for $1 seconds on its seed corpus, all at once. New
# inputs go to a scratch folder, so the committed corpora stay as they are; each target's
# output is shown only when it fails, and the input that failed is left in the build folder.
run_fuzzers() {
    local seconds=$1 fuzz_build=$clang_build scratch status=0 target
    scratch=$(mktemp -d)
    local -A pids
    for target in b3d song image; do
        mkdir "$scratch/$target"
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
            LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
            "$fuzz_build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=25 \
            -rss_limit_mb=2048 -artifact_prefix="$fuzz_build/" \
            "$scratch/$target" "$root/tools/fuzz/corpus/$target" \
            >"$scratch/$target.log" 2>&1 &
        pids[$target]=$!
    done
    for target in b3d song image; do
        if wait "${pids[$target]}"; then
            echo "fuzz_$target: $(grep -E '^Done [0-9]+ runs' "$scratch/$target.log" || echo done)"
        else
            status=1
            echo "fuzz_$target FAILED (the input is kept in $fuzz_build/); the end of its output:"
            tail -n 80 "$scratch/$target.log"
        fi
    done
    rm -rf "$scratch"
    return $status
}

if [ "$mode" = fuzz ]; then
    build_clang_tree fuzz_b3d fuzz_song fuzz_image
    run_fuzzers "$fuzz_seconds"
    exit
fi

tests=ON
sanitize=OFF
settings=()
[ "$mode" = run ] && tests=OFF
# CI's build takes warnings as errors; the others leave the setting as it is (off in a new
# build), so that run after test compiles nothing again.
[ "$mode" = test ] && settings=(-DLAPIZ_WERROR=ON)
if [ "$mode" = sanitize ] || [ "$mode" = demo-check ]; then
    sanitize=ON
    build=${BUILD_DIR:-$root/build-asan}
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAPIZ_TESTS=$tests \
    -DLAPIZ_SANITIZE=$sanitize "${settings[@]}"
targets=()
[ "$mode" = demo-check ] && targets=(--target bench_demo)
cmake --build "$build" -j "$jobs" "${targets[@]}"

case "$mode" in
run)
    exec "$build/bin/demo"
    ;;
test | sanitize)
    export SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2
    # A virtual screen has no session bus: named as none, the video layer's bus library does not
    # fork to look for one while the start-up workers run (a fork that can stop on an allocator
    # lock under the sanitizers).
    export DBUS_SESSION_BUS_ADDRESS=disabled:
    export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    # install_package builds with ctest's job count (CTEST_PARALLEL_LEVEL), not every core.
    export CTEST_PARALLEL_LEVEL=$jobs
    # The display tests run one at a time and leave most cores idle, so the test run builds the
    # clang tree meanwhile, at a lower priority; its output is shown when it fails.
    clang_pid= clang_log=
    if [ "$mode" = test ]; then
        clang_log=$(mktemp)
        (
            renice -n 10 "$BASHPID" >/dev/null
            build_clang_tree
        ) >"$clang_log" 2>&1 &
        clang_pid=$!
    fi
    # Always the same virtual screen, so pixel read-backs see one renderer and one size.
    status=0
    xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" \
        ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$jobs" || status=$?
    [ "$mode" = test ] || exit $status
    if wait "$clang_pid"; then
        echo "The clang tree ($clang_build) built with warnings as errors."
    else
        echo "The clang tree ($clang_build) FAILED to build; the end of its output:"
        grep -E -B2 -A12 'error|FAILED' "$clang_log" | tail -n 120
        status=1
    fi
    rm -f "$clang_log"
    [ $status -eq 0 ] || exit $status
    # The unit tests once more in the clang tree, under AddressSanitizer and UBSan (leaks
    # checked, the system libraries' own suppressed by tests/lsan.supp), while the fuzz targets
    # run on three of the cores; their report follows the tests'.
    fuzz_log=$(mktemp)
    run_fuzzers "$fuzz_seconds" >"$fuzz_log" 2>&1 &
    fuzz_pid=$!
    echo "The unit tests in the sanitized clang tree ($clang_build):"
    xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" \
        ctest --test-dir "$clang_build" -L unit --output-on-failure --timeout 300 -j "$jobs" ||
        status=$?
    wait "$fuzz_pid" || status=1
    cat "$fuzz_log"
    rm -f "$fuzz_log"
    exit $status
    ;;
demo-check)
    export SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 DBUS_SESSION_BUS_ADDRESS=disabled:
    # The GL driver's allocations outlive its unloaded code: no leak check, as for GL tests.
    export ASAN_OPTIONS=detect_leaks=0
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    exec xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" "$build/bin/bench_demo" "${@:2}"
    ;;
esac
