/*
 * Gives milliseconds since the program started on the steady clock or, while the shared virtual
 * clock is on, that clock's stored time, which only waits move forward. A wait on the virtual
 * clock sets its time and returns at once, so code driven by it never sleeps.
 */
#include "platform/clock.h"

#include "platform/internal.h"
#include "platform/seam_state.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {
using SteadyClock = std::chrono::steady_clock;

SteadyClock::time_point epoch() {
    static const SteadyClock::time_point start = SteadyClock::now();
    return start;
}

// Forces the epoch at static initialisation, so "since the program started" holds even when
// the first query comes late.
[[maybe_unused]] const SteadyClock::time_point epochAtStart = epoch();
} // namespace

VirtualClock& TheVirtualClock() {
    static VirtualClock clock;
    return clock;
}

double ClockNowMs() {
    if (TheVirtualClock().on) return TheVirtualClock().now;
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - epoch()).count();
}

void ClockWaitUntil(double ms) {
    VirtualClock& vc = TheVirtualClock();
    if (vc.on) {
        // Time never moves backward: a target already passed leaves now unchanged.
        if (ms > vc.now) vc.now = ms;
        return;
    }
    if (!(ms > ClockNowMs())) return;
    std::this_thread::sleep_until(epoch() + std::chrono::duration_cast<SteadyClock::duration>(
                                                std::chrono::duration<double, std::milli>(ms)));
}

int Millisecs() {
    return static_cast<int>(std::floor(ClockNowMs()));
}

void Delay(int ms) {
    if (ms <= 0) return;
    ClockWaitUntil(ClockNowMs() + ms);
}
