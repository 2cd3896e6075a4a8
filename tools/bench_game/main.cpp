// bench_game: the engine's game-side steps (collide-and-slide, picks, octree builds, spheres
// among spheres, the heap an entity takes) against a peer engine and against plain floors.
//
// Each case (tools/bench_game/game_scenes.h) runs as processes of their own, so that each has
// its own allocator state: bench_game_program (a program on the engine's public header) and,
// when it was built, bench_game_peer (another engine, Debian's libirrlicht-dev), alternating
// which goes first, a process per case, program and round; the floor (tools/bench_game/floors.h)
// runs in this process in the same rounds. Per case it prints the medians and p99 of all timed
// iterations of each, the spread of the rounds' medians, the ratios to the peer and the floor,
// the agreement of the final positions or pick points, and per job the cost across sizes.
//
//     bench_game [JOB...]            the jobs named (slide pick build spheres meshes heap
//                                    position load), or all
//     --quick                        the smallest sizes and few iterations (a few seconds)
//     --rounds N                     rounds of every case (default 3)
//     --dump FILE                    writes the program's final positions and pick points
//     --compare FILE                 compares them with a file --dump wrote (another build's)
//                                    and fails when any differs by more than 0.01
// The camera picks open a display: run it under an X server (xvfb-run on a headless machine).
// Under the other configuration the processes inherit it (taskset, LP_NUM_THREADS).
#include "tools/bench_game/floors.h"
#include "tools/bench_game/game_scenes.h"
#include "tools/bench_game/model.h"
#include "tools/bench_process.h"
#include "tools/bench_timing.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using benchgame::Case;
using benchgame::Vec3;

// What one side printed in one run.
struct Result {
    // Stays false unless parse finds the process succeeded and printed something; the floors set
    // it themselves after their last sample.
    bool ok = false;
    std::vector<double> samples;
    std::map<std::string, double> values;
    std::vector<Vec3> points;
};

// Sorts each line of a child's output by its first word and ignores lines it does not know. A
// "samples" line stops reading at the first word that is not a number. A "points" line is read in
// triples, so a trailing one or two numbers are dropped. Repeated "value" names keep the last.
Result parse(const benchproc::Output& output) {
    Result r;
    std::istringstream lines(output.text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "samples") {
            for (double v; in >> v;) r.samples.push_back(v);
        } else if (word == "value") {
            std::string name;
            double v = 0;
            if (in >> name >> v) r.values[name] = v;
        } else if (word == "points") {
            for (Vec3 p; in >> p.x >> p.y >> p.z;) r.points.push_back(p);
        }
    }
    // A run that printed only points, or nothing, counts as failed even when the process exited
    // well.
    r.ok = output.ok && (!r.samples.empty() || !r.values.empty());
    return r;
}

// What one side gave over all rounds of one case.
struct Runs {
    // Pooled over every round, so the median and p99 are taken over all timed iterations, not over
    // round figures.
    std::vector<double> samples;
    // One entry per successful round that printed samples; its smallest and largest give the
    // spread printTimed shows.
    std::vector<double> roundMedians;
    std::map<std::string, std::vector<double>> values;
    // Taken from the first successful round that printed any points; later rounds are not checked
    // against it.
    std::vector<Vec3> points; // the first round's
    int failed = 0;

    // A failed round is only counted. It adds no samples, values or points, so a case whose rounds
    // all fail leaves Timed false.
    void Add(const Result& r) {
        if (!r.ok) {
            ++failed;
            return;
        }
        samples.insert(samples.end(), r.samples.begin(), r.samples.end());
        if (!r.samples.empty()) roundMedians.push_back(benchtime::percentile(r.samples, 0.5));
        for (const auto& [name, v] : r.values) values[name].push_back(v);
        if (points.empty()) points = r.points;
    }
    bool Timed() const { return !samples.empty(); }
    double Median() const { return benchtime::percentile(samples, 0.5); }
    double P99() const { return benchtime::percentile(samples, 0.99); }
    // The median over the rounds of the named figure, or 0 when no round printed it. Callers treat
    // 0 as "none".
    double Value(const std::string& name) const {
        const auto found = values.find(name);
        return found == values.end() ? 0.0 : benchtime::percentile(found->second, 0.5);
    }
};

// The in-process floor of a case, if it has one: one round's samples and end points.
using Floor = std::function<Result(const Case&)>;

// The arena and the starts are built afresh each round, outside the clock, so every round repeats
// the same steps from the same places. Each sample covers one step of every mover, move
// computation included. `grid` picks the 2 x 2 column grid or every triangle.
Result slideFloor(const Case& c, bool grid) {
    benchfloor::SlideFloor floor(benchgame::Arena(c.size), grid);
    std::vector<Vec3> movers = benchgame::SlideStarts(c.count);
    Result r;
    for (int step = 0; step < c.iterations; ++step) {
        const auto t0 = benchtime::Clock::now();
        for (std::size_t n = 0; n < movers.size(); ++n)
            movers[n] = floor.Move(movers[n], benchgame::SlideMove(int(n), step));
        r.samples.push_back(benchtime::msSince(t0));
    }
    r.points = movers;
    r.ok = true;
    return r;
}

// Each pick is timed alone, so one round gives iterations x count samples. The points come from
// the first round only, one for each pick line.
Result pickFloor(const Case& c) {
    const benchfloor::RayFloor floor(benchgame::Terrain(c.size));
    const std::vector<Vec3> lines = benchgame::PickPoints(c.count);
    Result r;
    for (int round = 0; round < c.iterations; ++round)
        for (const Vec3& at : lines) {
            // Starts far above the terrain so that a line that hits nothing leaves an outlying
            // point, not a plausible one; Pick's result is not checked.
            Vec3 hit{0, 1e6f, 0};
            const auto t0 = benchtime::Clock::now();
            floor.Pick(at, {0, -benchgame::kPickDrop, 0}, hit);
            r.samples.push_back(benchtime::msSince(t0));
            if (round == 0) r.points.push_back(hit);
        }
    r.ok = true;
    return r;
}

// Here c.size is the number of movers. All moves of a pass are computed from the positions at the
// pass's start and before the clock, so only SpherePass is timed.
Result sphereFloor(const Case& c) {
    std::vector<Vec3> movers = benchgame::SphereStarts(c.size);
    const float side = benchgame::SphereBoxSide(c.size);
    std::vector<Vec3> moves(movers.size());
    Result r;
    for (int pass = 0; pass < c.iterations; ++pass) {
        for (std::size_t n = 0; n < movers.size(); ++n)
            moves[n] = benchgame::SphereMove(int(n), pass, movers[n], side);
        const auto t0 = benchtime::Clock::now();
        benchfloor::SpherePass(movers, moves, side);
        r.samples.push_back(benchtime::msSince(t0));
    }
    r.points = movers;
    r.ok = true;
    return r;
}

// One case as the report shows it.
struct Spec {
    Case c;
    std::string title;
    std::string sample;      // what one sample is, e.g. "ms/UpdateWorld"
    double sampleScale = 1;  // from ms to the sample's unit
    std::string perUnit;     // a derived figure from the median, e.g. "us/move"
    double perUnitScale = 0; // median (in ms) times this; 0: none
    std::string curve;       // the cost curve the case belongs to ("" none)
    int curveX = 0;          // its place on it
    Floor floor;             // none for cases without a floor
    const char* floorName = "";
    // False keeps the peer from running even when it was built; only the spheres cases clear it.
    bool peer = true;
};

// Rounds to the nearest whole number and puts a comma before every third digit from the right. The
// check on '-' keeps a comma from following the sign: -1234 becomes "-1,234", and -123 stays
// "-123".
std::string thousands(double v) {
    std::string digits = std::to_string(std::llround(v));
    for (int at = int(digits.size()) - 3; at > 0 && digits[std::size_t(at - 1)] != '-'; at -= 3)
        digits.insert(std::size_t(at), ",");
    return digits;
}

std::string movers(int n) {
    return thousands(n) + (n == 1 ? " mover" : " movers");
}

// How far two sets of points lie apart: the largest difference on any axis, and how many
// points differ by more than kLimit (-1 and 0 when the sets do not match up).
constexpr double kLimit = 0.01;
// A negative `most` means the two sets could not be compared; describe and compare both test for
// it.
struct Deviation {
    double most = -1;
    int beyond = 0;
    std::size_t of = 0;
};

// Points are matched by index, so both sides must list the movers or picks in the same order. Sets
// of unequal size, or empty ones, stay not comparable.
Deviation deviation(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    Deviation d;
    if (a.size() != b.size() || a.empty()) return d;
    d.most = 0;
    d.of = a.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double here =
            std::max({std::fabs(double(a[i].x) - b[i].x), std::fabs(double(a[i].y) - b[i].y),
                      std::fabs(double(a[i].z) - b[i].z)});
        d.most = std::max(d.most, here);
        if (here > kLimit) ++d.beyond;
    }
    return d;
}

// With most 0.02, beyond 3 and of 100, for example, it gives "0.02 (3 of 100 beyond 0.01)".
std::string describe(const Deviation& d) {
    if (d.most < 0) return "not comparable";
    char text[96];
    std::snprintf(text, sizeof text, "%.4g (%d of %zu beyond %.2g)", d.most, d.beyond, d.of,
                  kLimit);
    return text;
}

// The median, the p99 and the round spread are shown in the sample's unit through sampleScale. The
// derived figure always comes from the median in milliseconds.
void printTimed(const char* who, const Spec& s, const Runs& r) {
    if (!r.Timed()) {
        std::printf("  %-8s no round finished\n", who);
        return;
    }
    // Cannot be empty here: a round adds samples only together with its median, so Timed implies
    // at least one.
    const auto [low, high] = std::minmax_element(r.roundMedians.begin(), r.roundMedians.end());
    std::printf("  %-8s %s median %.4g p99 %.4g (round medians %.4g-%.4g, %d samples)", who,
                s.sample.c_str(), r.Median() * s.sampleScale, r.P99() * s.sampleScale,
                *low * s.sampleScale, *high * s.sampleScale, int(r.samples.size()));
    if (s.perUnitScale > 0)
        std::printf("; %s %.4g", s.perUnit.c_str(), r.Median() * s.perUnitScale);
    if (r.values.count("heap")) std::printf("; heap %.1f MB", r.Value("heap") / 1e6);
    if (r.failed > 0) std::printf("; %d rounds failed", r.failed);
    std::printf("\n");
}

// Plain quotients of the pooled medians and p99s; above 1 means `a` took longer.
void printRatio(const char* what, const Runs& a, const Runs& b) {
    if (!a.Timed() || !b.Timed()) return;
    std::printf("  %s: median %.2f p99 %.2f\n", what, a.Median() / b.Median(), a.P99() / b.P99());
}

struct CurvePoint {
    int x;
    // Zero marks a side that did not run or was not timed, and printCurves leaves such entries
    // out.
    double program, peer, floor; // the derived figure (or the sample median); 0 for none
};

struct Report {
    std::map<std::string, std::vector<CurvePoint>> curves;
    // Filled only by cases that print points; dump and compare read it.
    std::map<std::string, std::vector<Vec3>> dump; // the program's end points per case
};

// For example "slide/10000/10/500". Both dump and compare match cases by this key, so a case with
// other sizes or iterations finds no partner.
std::string caseKey(const Case& c) {
    return c.kind + "/" + std::to_string(c.size) + "/" + std::to_string(c.count) + "/" +
           std::to_string(c.iterations);
}

// Runs the case and prints it; the number of rounds the program failed.
int runCase(const Spec& s, int rounds, const fs::path& program, const fs::path& peer, bool withPeer,
            Report& report) {
    // Fresh for each case: rounds accumulate into these three and are reported once.
    Runs mine, theirs, floor;
    const bool usePeer = withPeer && s.peer;
    for (int round = 0; round < rounds; ++round) {
        // On odd rounds the peer runs first, so neither process always follows the other. With a
        // single round the program always goes first.
        const bool peerFirst = usePeer && round % 2 == 1;
        if (peerFirst) theirs.Add(parse(benchproc::Run(peer, s.c.Arguments())));
        mine.Add(parse(benchproc::Run(program, s.c.Arguments())));
        if (usePeer && !peerFirst) theirs.Add(parse(benchproc::Run(peer, s.c.Arguments())));
        // The floor runs last in each round, inside this process, after both children have exited.
        if (s.floor) floor.Add(s.floor(s.c));
    }
    std::printf("%s", s.title.c_str());
    if (mine.values.count("triangles"))
        std::printf(" (%s triangles)", thousands(mine.Value("triangles")).c_str());
    std::printf("\n");
    // Heap cases print bytes per entity instead of times. They return before the agreement, the
    // dump and the curves, none of which they feed.
    if (s.c.Heap()) {
        for (const auto& [who, r] :
             {std::pair<const char*, const Runs*>{"program", &mine}, {"peer", &theirs}}) {
            if (who == std::string("peer") && !usePeer) continue;
            if (r->values.empty()) {
                std::printf("  %-8s no round finished\n", who);
                continue;
            }
            std::printf("  %-8s bytes/entity %s made, %s after one update\n", who,
                        thousands(r->Value("made")).c_str(),
                        thousands(r->Value("updated")).c_str());
        }
        // The test on "made" guards that quotient only; a zero "updated" from the peer would still
        // be divided by.
        if (usePeer && theirs.Value("made") > 0)
            std::printf("  program / peer: made %.2f, after one update %.2f\n",
                        mine.Value("made") / theirs.Value("made"),
                        mine.Value("updated") / theirs.Value("updated"));
        // Flushed after every case so the report appears as it goes even when stdout is a pipe or
        // file.
        std::fflush(stdout);
        return mine.failed;
    }
    printTimed("program", s, mine);
    if (usePeer) printTimed("peer", s, theirs);
    if (s.floor) printTimed("floor", s, floor);
    if (usePeer) printRatio("program / peer", mine, theirs);
    if (s.floor)
        printRatio((std::string("program / floor (") + s.floorName + ")").c_str(), mine, floor);
    // Only these kinds print points; the others have nothing to agree on.
    if (s.c.Slide() || s.c.Pick() || s.c.Is("spheres") || s.c.Meshes()) {
        std::printf("  agreement (max deviation of %s):",
                    s.c.Pick() ? "pick points" : "final positions");
        bool any = false;
        if (usePeer && !theirs.points.empty()) {
            std::printf(" program-peer %s",
                        describe(deviation(mine.points, theirs.points)).c_str());
            any = true;
        }
        if (s.floor && !floor.points.empty()) {
            std::printf("%s program-floor %s", any ? "," : "",
                        describe(deviation(mine.points, floor.points)).c_str());
            any = true;
        }
        std::printf("%s\n", any ? "" : " nothing to compare with");
    }
    // Only the program's points are kept for --dump and --compare, never the peer's or the
    // floor's.
    if (!mine.points.empty()) report.dump[caseKey(s.c)] = mine.points;
    if (!s.curve.empty()) {
        // The curve uses the derived figure when the case has one, else the sample median in its
        // unit. A side that did not run gives 0.
        const auto figure = [&](const Runs& r, bool used) {
            if (!used || !r.Timed()) return 0.0;
            return s.perUnitScale > 0 ? r.Median() * s.perUnitScale : r.Median() * s.sampleScale;
        };
        report.curves[s.curve].push_back(
            {s.curveX, figure(mine, true), figure(theirs, usePeer), figure(floor, bool(s.floor))});
    }
    std::fflush(stdout);
    return mine.failed;
}

// Points appear in the order their cases were added, which the job builders make ascending by
// size. A side is shown only if at least one of its points is above 0.
void printCurves(const Report& report) {
    if (report.curves.empty()) return;
    std::printf("cost across sizes\n");
    for (const auto& [name, points] : report.curves) {
        std::printf("  %s\n", name.c_str());
        for (const auto& row :
             {std::pair<const char*, double CurvePoint::*>{"program", &CurvePoint::program},
              {"peer", &CurvePoint::peer},
              {"floor", &CurvePoint::floor}}) {
            // Plain names, not a structured binding: the lambda below captures pick.
            const char* const who = row.first;
            // A pointer to one of CurvePoint's three figures, so the same loop prints the program,
            // peer and floor rows.
            double CurvePoint::*const pick = row.second;
            if (std::none_of(points.begin(), points.end(),
                             [field = pick](const CurvePoint& p) { return p.*field > 0; }))
                continue;
            std::printf("    %-8s", who);
            for (const CurvePoint& p : points)
                if (p.*pick > 0) std::printf(" %s: %.4g", thousands(p.x).c_str(), p.*pick);
            // The growth between the first and last size: the exponent of a power law.
            const CurvePoint &first = points.front(), &last = points.back();
            // The exponent k of figure ~ size^k through the two ends: 2 us at 1 mover and 8 us at
            // 1,000 give 4.00 and log 4 / log 1000, about size^0.20.
            if (points.size() > 1 && first.*pick > 0 && last.*pick > 0 && last.x != first.x)
                std::printf("; last / first %.2f (size^%.2f)", last.*pick / first.*pick,
                            std::log(last.*pick / first.*pick) /
                                std::log(double(last.x) / first.x));
            std::printf("\n");
        }
    }
}

// ---- The jobs ----

// A slide case over the arena with its octree or without, against the floor that matches.
Spec slideSpec(bool octree, int tris, int m, int steps) {
    // Callers add the per-unit figure and the curve; the title and floor depend only on `octree`.
    Spec s;
    s.c = {octree ? "slide" : "slide-flat", tris, m, steps, ""};
    s.title = "slide: " + movers(m) + " over an arena " + (octree ? "with" : "without") +
              " an octree, " + std::to_string(steps) + " steps";
    s.sample = "ms/UpdateWorld";
    s.curveX = m;
    // The octree case is measured against the grid floor, the flat case against the floor that
    // tests every triangle.
    s.floor = [octree](const Case& c) { return slideFloor(c, octree); };
    s.floorName = octree ? "swept sphere, 2x2 grid" : "swept sphere, every triangle";
    return s;
}

// Full runs cross two arena sizes with four mover counts for the octree, and fewer counts for the
// flat arena.
std::vector<Spec> slideCases(bool quick) {
    std::vector<Spec> specs;
    const std::vector<int> sizes =
        quick ? std::vector<int>{10000} : std::vector<int>{10000, 200000};
    const std::vector<int> counts =
        quick ? std::vector<int>{1, 10} : std::vector<int>{1, 10, 100, 1000};
    for (int tris : sizes)
        for (int m : counts) {
            // 20000 / m steps, held within 50..500: 500 steps for 1 and 10 movers, 200 for 100 and
            // 50 for 1,000.
            Spec s = slideSpec(true, tris, m, quick ? 10 : std::clamp(20000 / m, 50, 500));
            s.perUnit = "us/move";
            // From ms per step to microseconds per single move: 0.5 ms with 10 movers gives 50
            // us/move.
            s.perUnitScale = 1000.0 / m;
            s.curve = "slide with an octree, " + thousands(tris) + " triangles: us/move by movers";
            specs.push_back(s);
        }
    // Plain meshes of 10k and 200k triangles (the larger with fewer movers and steps: a move
    // may cost what a whole mesh does).
    for (int flatTris : quick ? std::vector<int>{10000} : std::vector<int>{10000, 200000}) {
        const bool large = flatTris > 10000;
        for (int m : quick   ? std::vector<int>{1}
                     : large ? std::vector<int>{1, 10}
                             : std::vector<int>{1, 10, 100}) {
            // 2000 / m within 20..200 for the small arena: 200 steps for 1 and 10 movers, 20 for
            // 100.
            const int steps = quick ? 5 : large ? 10 : std::clamp(2000 / m, 20, 200);
            Spec s = slideSpec(false, flatTris, m, steps);
            s.perUnit = "ns/triangle/move";
            // The arena is built here only to count its triangles. For 10,000 that is 70 x 70
            // quads, 9,800 floor triangles, plus 320 wall ones: 10,120. One mover at 1 ms a step
            // gives about 98.8 ns/triangle/move.
            s.perUnitScale = 1e6 / (double(m) * double(benchgame::Arena(flatTris).Triangles()));
            s.curve = "slide without an octree, " + thousands(flatTris) +
                      " triangles: ns/triangle/move by movers";
            specs.push_back(s);
        }
    }
    return specs;
}

// Each pick is one sample, so sampleScale turns milliseconds into microseconds per pick. The
// octree cases have no floor; only the flat line pick does.
std::vector<Spec> pickCases(bool quick) {
    std::vector<Spec> specs;
    const std::vector<int> sizes =
        quick ? std::vector<int>{20000} : std::vector<int>{100000, 1000000};
    const int picks = quick ? 100 : 1000;
    for (const char* kind : {"linepick", "camerapick"})
        for (int tris : sizes) {
            Spec s;
            s.c = {kind, tris, picks, 1, ""};
            s.title = std::string(kind == std::string("linepick") ? "LinePick" : "CameraPick") +
                      ": " + thousands(picks) + " picks into a terrain with an octree";
            s.sample = "us/pick";
            s.sampleScale = 1000;
            s.curve = std::string(kind) + " with an octree: us/pick by triangles";
            s.curveX = tris;
            specs.push_back(s);
        }
    Spec s;
    // Fewer picks than the octree cases, since each flat pick tests every triangle.
    s.c = {"linepick-flat", quick ? 20000 : 100000, quick ? 20 : 100, 1, ""};
    s.title = "LinePick: " + thousands(s.c.count) + " picks into a terrain without an octree";
    s.sample = "us/pick";
    s.sampleScale = 1000;
    s.floor = pickFloor;
    s.floorName = "every triangle";
    specs.push_back(s);
    return specs;
}

// No count is needed. Three builds per round at 100,000 triangles and one at a million;
// perUnitScale gives microseconds per triangle.
std::vector<Spec> buildCases(bool quick) {
    std::vector<Spec> specs;
    for (int tris : quick ? std::vector<int>{20000} : std::vector<int>{100000, 1000000}) {
        Spec s;
        s.c = {"build", tris, 0, quick ? 1 : (tris >= 1000000 ? 1 : 3), ""};
        s.title = "CreateOctree(terrain, 32, 0)";
        s.sample = "ms/build";
        s.perUnit = "us/triangle";
        s.perUnitScale = 1000.0 / tris;
        s.curve = "octree build: us/triangle by triangles";
        s.curveX = tris;
        specs.push_back(s);
    }
    return specs;
}

// 20000 / n passes within 5..100: 100 passes for 100 movers, 80 for 250, 5 for 4,000. The peer
// never runs these.
std::vector<Spec> sphereCases(bool quick) {
    std::vector<Spec> specs;
    for (int n :
         quick ? std::vector<int>{100, 250} : std::vector<int>{100, 250, 500, 1000, 2000, 4000}) {
        Spec s;
        s.c = {"spheres", n, 0, quick ? 5 : std::clamp(20000 / n, 5, 100), ""};
        s.title = "spheres: " + thousands(n) + " movers among each other (Collisions(1,1,1,2)), " +
                  std::to_string(s.c.iterations) + " passes";
        s.sample = "ms/pass";
        s.curve = "spheres among spheres: ms/pass by movers";
        s.curveX = n;
        s.floor = sphereFloor;
        s.floorName = "swept spheres, uniform grid";
        s.peer = false;
        specs.push_back(s);
    }
    return specs;
}

// A single mover among n boxes; the peer runs too, but there is no floor.
std::vector<Spec> meshCases(bool quick) {
    std::vector<Spec> specs;
    for (int n :
         quick ? std::vector<int>{1000, 4000} : std::vector<int>{1000, 4000, 16000, 32000}) {
        Spec s;
        s.c = {"meshes", n, 1, quick ? 5 : 50, ""};
        s.title = "meshes: 1 mover among " + thousands(n) +
                  " static boxes, each a mesh target of its own, " +
                  std::to_string(s.c.iterations) + " steps";
        s.sample = "ms/UpdateWorld";
        s.curve = "mesh targets: ms/UpdateWorld by boxes";
        s.curveX = n;
        specs.push_back(s);
    }
    return specs;
}

// The entity count goes in `count` and `size` stays 0. Only heap-anim carries the model path,
// which main writes before any case runs.
std::vector<Spec> heapCases(bool quick, const std::string& model) {
    std::vector<Spec> specs;
    const int many = quick ? 1000 : 10000, copies = quick ? 100 : 1000;
    const std::pair<const char*, std::string> kinds[] = {
        {"heap-pivot", thousands(many) + " pivots (peer: empty scene nodes)"},
        {"heap-cube", thousands(many) + " cubes"},
        {"heap-anim", thousands(copies) + " animated copies of a 6-bone model"}};
    for (const auto& [kind, title] : kinds) {
        Spec s;
        const bool anim = kind == std::string("heap-anim");
        s.c = {kind, 0, anim ? copies : many, 1, anim ? model : ""};
        s.title = "heap: " + title;
        specs.push_back(s);
    }
    return specs;
}

// Dividing by the call count turns ms per sample into nanoseconds per call: 5 ms for 100,000 calls
// is 50 ns/call. It has no curve.
std::vector<Spec> positionCases(bool quick) {
    Spec s;
    const int calls = quick ? 1000 : 100000;
    s.c = {"position", 1000, calls, quick ? 5 : 30, ""};
    s.title = "PositionEntity, MoveEntity, TranslateEntity in turn: " + thousands(calls) +
              " calls on 1,000 pivots (half under a turned, scaled parent)";
    s.sample = "ms/" + thousands(calls) + " calls";
    s.perUnit = "ns/call";
    s.perUnitScale = 1e6 / calls;
    return {s};
}

// The models are written beside the heap job's model: base + "-<triangles>.b3d".
std::vector<Spec> loadCases(bool quick, const std::string& base) {
    // main writes each file from GridModel before the cases run and removes it after all of them;
    // the pid in `base` keeps the name apart from other runs.
    std::vector<Spec> specs;
    for (int tris : quick ? std::vector<int>{20000} : std::vector<int>{100000, 1000000}) {
        Spec s;
        s.c = {"loadmesh", tris, 0, quick ? 2 : (tris >= 1000000 ? 3 : 10),
               base + "-" + std::to_string(tris) + ".b3d"};
        s.title = "LoadMesh of a model of grids under one root, one material";
        s.sample = "ms/load";
        s.perUnit = "ns/triangle";
        s.perUnitScale = 1e6 / tris;
        s.curve = "LoadMesh: ns/triangle by triangles";
        s.curveX = tris;
        specs.push_back(s);
    }
    return specs;
}

// The program's points against a file --dump wrote; false when any differs by more than 0.01.
bool compare(const Report& report, const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "bench_game: %s cannot be read\n", file.c_str());
        return false;
    }
    std::map<std::string, std::vector<Vec3>> theirs;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string tag, key;
        if (!(words >> tag >> key) || tag != "case") continue;
        std::vector<Vec3>& points = theirs[key];
        for (Vec3 p; words >> p.x >> p.y >> p.z;) points.push_back(p);
    }
    bool within = true;
    int compared = 0;
    std::printf("against %s (limit %.2g)\n", file.c_str(), kLimit);
    for (const auto& [key, points] : report.dump) {
        const auto found = theirs.find(key);
        if (found == theirs.end()) continue;
        const Deviation d = deviation(points, found->second);
        // A non-comparable pair, such as one with different point counts, counts as over the
        // limit.
        const bool ok = d.most >= 0 && d.most <= kLimit;
        within = within && ok;
        ++compared;
        std::printf("  %-36s max deviation %s%s\n", key.c_str(), describe(d).c_str(),
                    ok ? "" : "  OVER");
    }
    if (compared == 0) {
        std::printf("  no case in common\n");
        return false;
    }
    std::printf("  %s\n", within ? "all within 0.01" : "SOME DIFFER BY MORE THAN 0.01");
    return within;
}

// Writes one "case KEY x y z ..." line per case, in the form compare reads back. The result is the
// stream's state after the writes, so an unopenable file gives false.
bool dump(const Report& report, const std::string& file) {
    std::ofstream out(file);
    for (const auto& [key, points] : report.dump) {
        out << "case " << key;
        char number[32];
        for (const Vec3& p : points) {
            std::snprintf(number, sizeof number, " %.5f %.5f %.5f", p.x, p.y, p.z);
            out << number;
        }
        out << "\n";
    }
    return bool(out);
}

// Exit status 2 for a bad command line, apart from 1 for a failed run.
int usage(const char* why) {
    std::fprintf(stderr,
                 "bench_game: %s\nusage: bench_game [--quick] [--rounds N] [--dump FILE] "
                 "[--compare FILE] [slide|pick|build|spheres|meshes|heap|position|load]...\n",
                 why);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool quick = false;
    int rounds = 3;
    std::string dumpFile, compareFile;
    std::set<std::string> jobs;
    const std::set<std::string> known{"slide",  "pick", "build",    "spheres",
                                      "meshes", "heap", "position", "load"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            quick = true;
        } else if (arg == "--rounds") {
            // A missing, non-numeric or non-positive value stops the program before any case runs.
            if (i + 1 >= argc || std::sscanf(argv[++i], "%d", &rounds) != 1 || rounds < 1)
                return usage("bad value for --rounds");
        } else if (arg == "--dump" || arg == "--compare") {
            if (i + 1 >= argc) return usage("a file name must follow --dump and --compare");
            (arg == "--dump" ? dumpFile : compareFile) = argv[++i];
        } else if (known.count(arg)) {
            jobs.insert(arg);
        } else {
            return usage(("unknown job or option " + arg).c_str());
        }
    }
    // No job named means every job.
    if (jobs.empty()) jobs = known;

    const fs::path program = benchproc::BesideThisProgram("bench_game_program");
    const fs::path peer = benchproc::BesideThisProgram("bench_game_peer");
    std::error_code error;
    // The program must exist but the peer may be absent; the error_code forms report a path that
    // cannot be checked as missing instead of throwing.
    if (!fs::exists(program, error)) {
        std::fprintf(stderr, "bench_game: %s is missing\n", program.c_str());
        return 1;
    }
    const bool withPeer = fs::exists(peer, error);

    // The process id keeps runs that share a temporary directory from overwriting each other's
    // model.
    const fs::path model =
        fs::temp_directory_path() / ("bench_game_" + std::to_string(::getpid()) + ".b3d");
    // The six-bone model is written only for the heap job, but its path also serves the load job
    // as the base name of its grid models.
    if (jobs.count("heap")) {
        const std::vector<std::uint8_t> bytes = benchgame::SixBoneModel();
        std::ofstream out(model, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) return usage("the model file cannot be written");
    }

    std::vector<Spec> loads;
    if (jobs.count("load")) loads = loadCases(quick, model.string());
    for (const Spec& s : loads) {
        const std::vector<std::uint8_t> bytes = benchgame::GridModel(s.c.size);
        std::ofstream out(s.c.file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) return usage("the model file cannot be written");
    }

    std::vector<Spec> specs;
    const auto add = [&](std::vector<Spec> more) {
        specs.insert(specs.end(), more.begin(), more.end());
    };
    if (jobs.count("slide")) add(slideCases(quick));
    if (jobs.count("pick")) add(pickCases(quick));
    if (jobs.count("build")) add(buildCases(quick));
    if (jobs.count("spheres")) add(sphereCases(quick));
    if (jobs.count("meshes")) add(meshCases(quick));
    if (jobs.count("heap")) add(heapCases(quick, model.string()));
    if (jobs.count("position")) add(positionCases(quick));
    // Load cases go last, after every other chosen job.
    add(loads);

    std::printf("bench_game: %d rounds, processes of their own, program and %s alternating; "
                "floors in this process\n",
                rounds, withPeer ? "peer" : "(no peer built)");
    Report report;
    int failed = 0;
    for (const Spec& s : specs) failed += runCase(s, rounds, program, peer, withPeer, report);
    printCurves(report);
    // With the error_code form, removing a model that was never written does no harm.
    fs::remove(model, error);
    for (const Spec& s : loads) fs::remove(s.c.file, error);

    // Only program failures, a failed dump and a failed comparison set the exit status; rounds of
    // the peer or the floor that fail are just reported.
    bool ok = failed == 0;
    if (!dumpFile.empty() && !dump(report, dumpFile)) {
        std::fprintf(stderr, "bench_game: %s cannot be written\n", dumpFile.c_str());
        ok = false;
    }
    if (!compareFile.empty() && !compare(report, compareFile)) ok = false;
    if (failed > 0) std::printf("%d rounds of the program failed\n", failed);
    return ok ? 0 : 1;
}
