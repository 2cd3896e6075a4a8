/*
 * Runs each benchmark scene as separate processes of a sibling program, and of a peer program too
 * when one is built beside this one, then prints frame-time statistics per scene. RunScenes
 * performs the requested rounds per scene and alternates which process starts first. runOnce
 * launches one process, reads the times and fault count it printed, and adds them to a Runs
 * record. printRuns summarises that record. For cube scenes the program's median per 1,000 cubes
 * is gathered and compared across cube counts at the end.
 */
#include "tools/bench_engine/processes.h"

#include "tools/bench_process.h"
#include "tools/bench_timing.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

namespace benchprocs {
namespace {

namespace fs = std::filesystem;

// What one program gave over all rounds of one scene.
struct Runs {
    std::vector<double> frames;       // every timed frame, ms
    // One median per successful round, kept apart from the pooled frames so the spread between
    // rounds can be printed.
    std::vector<double> roundMedians; // ms
    double faults = 0;                // minor page faults, summed
    // A round fails when the process reports failure, prints no times, or prints no readable fault
    // count.
    int failed = 0;                   // rounds that printed no times
};

// Builds the command line the program's usage line expects; e.g. 500 cubes at 640x480 over 300
// frames gives "cubes 500 640x480 300", and crowd scenes add the model path.
std::vector<std::string> arguments(const benchscene::Scene& s) {
    std::vector<std::string> args{s.crowd ? "crowd" : "cubes", std::to_string(s.count),
                                  std::to_string(s.width) + "x" + std::to_string(s.height),
                                  std::to_string(s.frames)};
    if (s.crowd) args.push_back(s.model);
    return args;
}

// Runs the program on the scene and adds what it printed to runs.
void runOnce(const fs::path& program, const benchscene::Scene& scene, Runs& runs) {
    const benchproc::Output output = benchproc::Run(program, arguments(scene));
    std::istringstream in(output.text);
    std::string word;
    std::vector<double> times;
    // Starts at -1 so that a missing or unreadable count leaves it negative and marks the round
    // failed.
    long faults = -1;
    // Skips every word up to "frames"; each word after it is one frame time in ms until "faults",
    // and the fault count follows.
    while (in >> word && word != "frames") {
    }
    while (in >> word && word != "faults") times.push_back(std::stod(word));
    in >> faults;
    // A failed round contributes nothing but its count, so partial output never mixes into the
    // pooled figures.
    if (!output.ok || times.empty() || faults < 0) {
        ++runs.failed;
        return;
    }
    runs.frames.insert(runs.frames.end(), times.begin(), times.end());
    runs.roundMedians.push_back(benchtime::percentile(times, 0.5));
    runs.faults += double(faults);
}

void printRuns(const char* who, const Runs& r) {
    // With no frames every round failed and roundMedians is empty too, so minmax_element would
    // yield end iterators; returning here avoids dereferencing them.
    if (r.frames.empty()) {
        std::printf("  %s: no round finished\n", who);
        return;
    }
    const auto [low, high] = std::minmax_element(r.roundMedians.begin(), r.roundMedians.end());
    std::printf("  %s: frames %d, ms/frame median %.2f p99 %.2f (round medians %.2f-%.2f), "
                "page faults/frame %.0f",
                who, int(r.frames.size()), benchtime::percentile(r.frames, 0.5),
                benchtime::percentile(r.frames, 0.99), *low, *high,
                r.faults / double(r.frames.size()));
    if (r.failed > 0) std::printf(", %d rounds failed", r.failed);
    std::printf("\n");
}

} // namespace

void RunScenes(const std::vector<benchscene::Scene>& scenes, int rounds) {
    const fs::path program = benchproc::BesideThisProgram("bench_engine_program");
    const fs::path peer = benchproc::BesideThisProgram("bench_engine_peer");
    std::error_code error;
    // The error_code overload reports a failed check as false rather than throwing, so an
    // unreadable path counts as no peer.
    const bool withPeer = fs::exists(peer, error);
    std::printf("processes of their own, %d rounds, program and %s alternating\n", rounds,
                withPeer ? "peer" : "(no peer built)");
    std::vector<std::pair<int, double>> perThousand; // cubes, program median per 1,000
    for (const benchscene::Scene& scene : scenes) {
        Runs mine, theirs;
        for (int round = 0; round < rounds; ++round) {
            // Which goes first alternates too.
            const bool peerFirst = withPeer && round % 2 == 1;
            // Round 0 runs program then peer, round 1 peer then program, and so on, so neither
            // side always runs first.
            if (peerFirst) runOnce(peer, scene, theirs);
            runOnce(program, scene, mine);
            if (withPeer && !peerFirst) runOnce(peer, scene, theirs);
        }
        std::printf("%s %d viewport %dx%d\n", scene.crowd ? "animated models" : "cubes",
                    scene.count, scene.width, scene.height);
        printRuns("program", mine);
        if (withPeer) printRuns("peer", theirs);
        // A ratio above 1 means the program's frames took longer than the peer's.
        if (withPeer && !mine.frames.empty() && !theirs.frames.empty())
            std::printf("  program / peer: median %.2f p99 %.2f\n",
                        benchtime::percentile(mine.frames, 0.5) /
                            benchtime::percentile(theirs.frames, 0.5),
                        benchtime::percentile(mine.frames, 0.99) /
                            benchtime::percentile(theirs.frames, 0.99));
        // E.g. a median of 4.0 ms for 2,000 cubes gives 2.00 ms per 1,000 cubes.
        if (!scene.crowd && !mine.frames.empty())
            perThousand.emplace_back(scene.count, benchtime::percentile(mine.frames, 0.5) * 1000.0 /
                                                      double(scene.count));
        // Flushes so each scene's lines appear as soon as it finishes, even when output goes to a
        // pipe.
        std::fflush(stdout);
    }
    // Needs at least two cube counts; a highest/lowest ratio near 1 means time per cube stayed
    // about the same across counts.
    if (perThousand.size() > 1) {
        std::printf("program ms per 1,000 cubes:");
        double low = perThousand.front().second, high = low;
        for (const auto& [cubes, ms] : perThousand) {
            std::printf(" %d: %.2f", cubes, ms);
            low = std::min(low, ms);
            high = std::max(high, ms);
        }
        std::printf("; highest / lowest %.2f\n", high / low);
    }
}

} // namespace benchprocs
