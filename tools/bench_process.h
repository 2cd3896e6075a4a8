// Running the benchmarks' programs as processes of their own, so that each has its own
// allocator state: where to find them (beside the running benchmark) and one run of one with
// its standard output read whole.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace benchproc {

// The program name in the folder of the running executable (the name alone when that folder
// cannot be read).
inline std::filesystem::path BesideThisProgram(const char* name) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(name) : self.parent_path() / name;
}

// What one run printed on its standard output, and whether it started and exited with 0.
struct Output {
    bool ok = false;
    std::string text;
};

// Runs program with args (without the program's own name), waits for it and returns what it
// printed; its standard error goes where this process's goes.
inline Output Run(const std::filesystem::path& program, const std::vector<std::string>& args) {
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    Output result;
    int out[2];
    if (pipe(out) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char buffer[4096];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
        result.text.append(buffer, std::size_t(got));
    close(out[0]);
    int status = 0;
    if (spawned == 0) waitpid(child, &status, 0);
    result.ok = spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

} // namespace benchproc
