#pragma once
// End-to-end test helpers: a throw-away folder tree laid out as a user would (photos in the input
// folder, a working folder with the font, an output folder) and a way to run the binary in it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_data.hpp"

namespace photocap::testing {

struct RunResult {
    std::string out;   // everything written to standard output
    std::string err;   // everything written to standard error
    int status = -1;   // the exit status, or -1 when the process died of a signal
    int signal = 0;    // the signal that ended the process, if any
};

enum class StdoutMode { pipe, closedPipe, closed };

// Runs `program` with no arguments in `workingFolder`, standard input from /dev/null.
// With closedPipe, standard output is a pipe whose reading end is closed before the program starts;
// with closed, the program starts without a standard output at all. A launcher (a program found
// on PATH, such as wine) starts the program as its one argument.
RunResult runProgram(const std::filesystem::path& program, const std::filesystem::path& workingFolder,
                     StdoutMode mode = StdoutMode::pipe, const std::vector<std::string>& extraEnv = {},
                     const std::string& launcher = {});

// The same for a whole command line: its first word a path, or a program found on PATH. Of two
// settings of one variable in extraEnv, the later wins. `emulated` says the tool starts through an
// emulator (wine), whose lost starts are run once more (see run_tool.cpp).
RunResult runCommand(const std::vector<std::string>& command, const std::filesystem::path& workingFolder,
                     StdoutMode mode = StdoutMode::pipe, const std::vector<std::string>& extraEnv = {},
                     bool emulated = false);

// The photocap the end-to-end tests run: this build's own, or the one PHOTOCAP_TOOL names,
// started through PHOTOCAP_LAUNCHER when that is set (the Windows program under wine).
std::filesystem::path toolUnderTest();
std::string toolLauncher();
bool toolIsWindows();
// The abbreviation the tool under test shows for TZ=UTC: wine maps that zone to Windows' Greenwich
// Standard Time, which the Windows program shows as GMT (the table gives Windows' own UTC zone GMT
// as well).
std::string utcAbbreviation();

// The report of a photo holding fullTiff() (exif_builder.hpp), shot at `time` as the tool shows it.
std::string fullTiffReport(const std::string& name,
                           const std::string& time = "2021-05-22 14:03:11 +0000 " + utcAbbreviation());

// Failures whose text comes from the system the tool runs on.
enum class SystemFailure { fileNotFound, pathNotFound, accessDenied, notPermitted, diskFull, sharingViolation };

// The system's own text for the failure, as the tool under test shows it: the C library's on
// Linux, FormatMessageW's under Windows (asked of a helper run the same way as the tool).
std::string systemText(SystemFailure failure);

class PhotoTree {
public:
    // Makes root/ with root/work/ (holding the caption font) and root/output/.
    PhotoTree();
    ~PhotoTree();
    PhotoTree(const PhotoTree&) = delete;
    PhotoTree& operator=(const PhotoTree&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path work() const { return root_ / "work"; }
    std::filesystem::path output() const { return root_ / "output"; }

    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    std::vector<std::uint8_t> readOutput(const std::string& name) const;

    // Runs photocap in the working folder, with TZ=UTC unless the caller sets TZ itself.
    RunResult run(StdoutMode mode = StdoutMode::pipe, const std::vector<std::string>& extraEnv = {}) const;

private:
    std::filesystem::path root_;
};

// The failure line without its timestamp, after checking that the stamp has the form
// "YYYY/MM/DD hh:mm:ss ". Returns "<bad stamp>" + line when it does not.
std::string withoutTimestamp(const std::string& failureLine);
bool startsWithTimestamp(std::string_view line);

}  // namespace photocap::testing
