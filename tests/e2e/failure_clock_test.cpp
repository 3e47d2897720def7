// The failure line's clock around the changes to and from daylight saving time, in both
// hemispheres and in a zone without them: the tool runs under libfaketime, which sets the clock
// that the program sees (wine's too: wine reads the time in the program's own process, whichever
// wineserver is running), in a folder without the font, so it stops at once with one line.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "support/run_tool.hpp"

namespace photocap::testing {
namespace {
namespace fs = std::filesystem;

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// The tool's one failure line with its clock set to a UTC instant in a zone.
RunResult runAt(const PhotoTree& tree, const std::string& zone, const std::string& utcInstant) {
    std::vector<std::string> command = {"faketime", "--exclude-monotonic", utcInstant + " UTC"};
    if (!toolLauncher().empty()) command.push_back(toolLauncher());
    command.push_back(toolUnderTest().string());
    // File times stay real: faked, they would make wine take its prefix for outdated and set it up
    // again on every start, some twenty seconds with the clock running on.
    // A build with AddressSanitizer wants its runtime loaded first; libfaketime, preloaded, is.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    const std::vector<std::string> env = {
        "TZ=" + zone, "NO_FAKE_STAT=1",
        "ASAN_OPTIONS=" + std::string(sanitizerOptions ? sanitizerOptions : "") + ":verify_asan_link_order=0"};
    return runCommand(command, tree.work(), StdoutMode::pipe, env, !toolLauncher().empty());
}

TEST(FailureClock, TheLocalWallClockAroundTheChangesOfDaylightSavingTime) {
    if (!onPath("faketime")) GTEST_SKIP() << "faketime (Debian package faketime) is not installed";
    PhotoTree tree;
    fs::remove(tree.work() / "SpaceMono-Bold.ttf");
    const std::string failure = "open SpaceMono-Bold.ttf: " + systemText(SystemFailure::fileNotFound) + "\n";

    // The clock runs on from the instant, so the stamp is compared to the minute; every instant
    // is half an hour from a change.
    const struct {
        const char* zone;
        const char* utc;
        const char* local;
        const char* what;
    } cases[] = {
        {"Europe/Berlin", "2021-03-28 00:30:00", "2021/03/28 01:30", "the hour before the spring change"},
        {"Europe/Berlin", "2021-03-28 01:30:00", "2021/03/28 03:30", "after the spring change"},
        {"Europe/Berlin", "2021-10-31 00:30:00", "2021/10/31 02:30", "the repeated hour, in summer time"},
        {"Europe/Berlin", "2021-10-31 01:30:00", "2021/10/31 02:30", "the repeated hour, in winter time"},
        {"America/Los_Angeles", "2021-03-14 09:30:00", "2021/03/14 01:30", "the hour before the spring change"},
        {"America/Los_Angeles", "2021-03-14 10:30:00", "2021/03/14 03:30", "after the spring change"},
        {"America/Los_Angeles", "2021-11-07 08:30:00", "2021/11/07 01:30", "the repeated hour, in summer time"},
        {"America/Los_Angeles", "2021-11-07 09:30:00", "2021/11/07 01:30", "the repeated hour, in winter time"},
        {"Australia/Sydney", "2021-10-02 15:30:00", "2021/10/03 01:30", "the hour before the spring change"},
        {"Australia/Sydney", "2021-10-02 16:30:00", "2021/10/03 03:30", "after the spring change"},
        {"Australia/Sydney", "2021-04-03 15:30:00", "2021/04/04 02:30", "the repeated hour, in summer time"},
        {"Australia/Sydney", "2021-04-03 16:30:00", "2021/04/04 02:30", "the repeated hour, in winter time"},
        {"Australia/Sydney", "2021-12-31 13:30:00", "2022/01/01 00:30", "new year in summer time"},
        {"Asia/Tokyo", "2021-03-28 00:30:00", "2021/03/28 09:30", "no daylight saving time"},
        {"Asia/Tokyo", "2021-12-31 15:30:00", "2022/01/01 00:30", "new year"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.zone) + " at " + c.utc + " UTC, " + c.what;
        const RunResult result = runAt(tree, c.zone, c.utc);
        EXPECT_EQ(result.status, 1) << what;
        EXPECT_EQ(result.out, "") << what;
        EXPECT_EQ(result.err.substr(0, 16), c.local) << what << ": " << result.err;
        EXPECT_EQ(withoutTimestamp(result.err), failure) << what;
    }
}

}  // namespace
}  // namespace photocap::testing
