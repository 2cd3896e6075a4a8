// Stop signals caught by the platform, in a child process of the test's own so that the one
// that takes the default action ends the child and not the tests. No display: the presses wait
// for one, so the program here never takes them.
#include "platform/input.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The wait status of a child that catches the stop signals, raises `signals` one after the
// other and then exits with status 0.
int StatusAfter(const std::vector<int>& signals) {
    const pid_t pid = fork();
    if (pid == 0) {
        CatchStopSignals();
        for (const int s : signals) raise(s);
        _exit(0);
    }
    int status = -1;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return status;
}

std::string Describe(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

TEST(StopSignalTest, TwoUntakenStopSignalsAreRequestsAndTheThirdEndsTheProcessByDefault) {
    const struct Case {
        std::vector<int> signals;
        int killedBy; // 0: the child runs on to its own end
    } cases[] = {
        {{SIGINT}, 0},
        // A supervisor that signals the process and then its group.
        {{SIGINT, SIGINT}, 0},
        {{SIGTERM, SIGHUP}, 0},
        // A program that does not test Escape can still be stopped.
        {{SIGINT, SIGINT, SIGINT}, SIGINT},
        {{SIGINT, SIGTERM, SIGHUP}, SIGHUP},
        {{SIGHUP, SIGHUP, SIGTERM}, SIGTERM},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const int s : c.signals) name += std::string(strsignal(s)) + "; ";
        SCOPED_TRACE(name);
        const int status = StatusAfter(c.signals);
        if (c.killedBy == 0)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Describe(status);
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.killedBy) << Describe(status);
    }
}

} // namespace
