#pragma once
// The tool under test started in a photo tree and left running, so that a test can watch its
// report, signal it at a chosen moment, or start it under resource limits (RLIMIT_AS, RLIMIT_FSIZE)
// as batch schedulers and `ulimit` impose them: the limits are set in the child between fork and
// exec, so they hold from the program's first instruction on. So are signals ignored from the start
// (as nohup starts a program) and a user of the system to run as.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/run_tool.hpp"

namespace photocap::testing {

struct ResourceLimits {
    std::optional<std::uint64_t> addressSpace;  // bytes
    std::optional<std::uint64_t> fileSize;      // bytes
};

struct StartedAs {
    std::vector<std::string> extraEnv = {};  // NAME=VALUE, taking the place of the test's own
    std::vector<int> ignoredSignals = {};
    // A user (and the same number as its only group) to run as; needs root.
    std::optional<uid_t> user = {};
};

class StartedRun {
public:
    // Starts the tool under test (through its launcher, if any) in tree.work() with TZ=UTC; its
    // standard output and error go to files in the working folder, which the run skips.
    explicit StartedRun(const PhotoTree& tree, const ResourceLimits& limits = {}, const StartedAs& as = {});
    ~StartedRun();  // a run still going is killed
    StartedRun(const StartedRun&) = delete;
    StartedRun& operator=(const StartedRun&) = delete;

    // Standard output so far.
    std::string out() const;
    // Waits until standard output holds `text`; false if the run ended or the time passed first.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);
    // Waits for the run to end; false if the time passed first.
    bool endsWithin(std::chrono::milliseconds timeout);
    void signal(int number) const;
    RunResult wait();
    // The process started: the tool itself, or its launcher.
    pid_t pid() const { return pid_; }

private:
    // Polls until `done` holds or the run ends; the run's end counts as done only if `done` holds.
    bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    bool ended();

    pid_t pid_ = -1;
    std::string outPath_, errPath_;
    std::optional<RunResult> ended_;
};

}  // namespace photocap::testing
