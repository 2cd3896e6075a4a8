/*
 * Ends the program in its several ways, and keeps the guards whose work must come first. End and
 * RuntimeError both go through finish. finish runs the action of every live BeforeExit guard,
 * newest first, then the test's ending hook if one is set, flushes standard output and calls exit.
 * FatalErrorNow skips all of that and calls _exit. Guards enter a mutex-held list when constructed
 * and leave it when destroyed. Warning remembers each message in a shared set so that it prints
 * only once.
 */
#include "platform/error.h"

#include "platform/seam_state.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// Runs the action of every BeforeExit guard alive, newest first.
void RunBeforeExitActions();

ExitHook& EndingHook() {
    static ExitHook hook;
    return hook;
}

WarningsGiven& GivenWarnings() {
    static WarningsGiven given;
    return given;
}

namespace {
// The guards alive, oldest first.
struct ExitGuards {
    std::mutex lock;
    std::vector<BeforeExit*> alive;
};

ExitGuards& exitGuards() {
    static ExitGuards guards;
    return guards;
}

// The guards' actions run before the hook and before exit, so work they stop is over before the
// exit handlers and static destructors run.
[[noreturn]] void finish(int status, std::string_view message) {
    RunBeforeExitActions();
    if (EndingHook()) EndingHook()(status, message);
    std::fflush(stdout);
    std::exit(status);
}
} // namespace

BeforeExit::BeforeExit(std::function<void()> action) : action_(std::move(action)) {
    ExitGuards& g = exitGuards();
    const std::lock_guard<std::mutex> hold(g.lock);
    g.alive.push_back(this);
}

BeforeExit::~BeforeExit() {
    ExitGuards& g = exitGuards();
    const std::lock_guard<std::mutex> hold(g.lock);
    g.alive.erase(std::remove(g.alive.begin(), g.alive.end(), this), g.alive.end());
}

void RunBeforeExitActions() {
    // The list is copied under the lock and the actions run after it is released, so an action
    // that makes or destroys a BeforeExit does not wait on the same non-recursive mutex.
    std::vector<BeforeExit*> guards;
    {
        ExitGuards& g = exitGuards();
        const std::lock_guard<std::mutex> hold(g.lock);
        guards = g.alive;
    }
    for (auto it = guards.rbegin(); it != guards.rend(); ++it)
        if ((*it)->action_) (*it)->action_();
}

void End() {
    finish(0, {});
}

void RuntimeError(std::string_view message) {
    // With an ending hook set, the message is not printed here and is left to the hook.
    if (!EndingHook()) std::fprintf(stderr, "%.*s\n", int(message.size()), message.data());
    finish(-1, message);
}

void Warning(std::string_view message) {
    WarningsGiven& w = GivenWarnings();
    const std::lock_guard<std::mutex> hold(w.lock);
    // emplace reports false for a message already in the set, so a repeat returns before printing;
    // the lock is held across the print.
    if (!w.messages.emplace(message).second) return;
    std::fprintf(stderr, "%.*s\n", int(message.size()), message.data());
}

void FatalErrorNow(std::string_view message) {
    // Standard output is flushed by hand because _exit skips the stdio buffers.
    std::fflush(stdout);
    std::fprintf(stderr, "%.*s\n", int(message.size()), message.data());
    std::fflush(stderr);
    _exit(-1);
}

void DebugLog([[maybe_unused]] std::string_view message) {
#ifndef NDEBUG
    std::fprintf(stderr, "%.*s\n", int(message.size()), message.data());
#endif
}

void DebugStop() {
#ifndef NDEBUG
    std::raise(SIGTRAP);
#endif
}
