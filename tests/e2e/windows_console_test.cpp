// photocap.exe on a console: started on a terminal, wine gives it a console, and the lines go
// through the console's UTF-16 writes, which wine draws on the terminal again as UTF-8.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/exif_builder.hpp"
#include "support/run_tool.hpp"

namespace photocap::testing {
namespace {
namespace fs = std::filesystem;

// Runs the tool with a terminal as its standard streams and returns what the terminal received.
std::string runOnTerminal(const PhotoTree& tree) {
    int terminal = -1;
    const std::string program = toolUnderTest().string(), launcher = toolLauncher();
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (::chdir(tree.work().c_str()) != 0) ::_exit(127);
        ::setenv("TZ", "UTC", 1);
        // Wine draws the console in the terminal's character set: a UTF-8 one here.
        ::setenv("LANG", "C.UTF-8", 1);
        ::unsetenv("LC_ALL");
        ::execlp(launcher.c_str(), launcher.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string shown;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n > 0) shown.append(buffer, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;  // EIO once the tool and wine have let go of the terminal
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return shown;
}

TEST(WindowsConsole, NamesShowAsTheirCharactersOnAConsole) {
    if (!toolIsWindows() || toolLauncher().empty()) GTEST_SKIP() << "runs when the suite tests photocap.exe under wine";
    PhotoTree tree;
    tree.write("Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC.jpg", {'a', 'b', 'c'});
    const std::string shown = runOnTerminal(tree);
    // The failure line names no file; the console shows the UTF-8 text it was given, and wine's
    // console draws it with its own control sequences, which a plain write to a file never has.
    EXPECT_NE(shown.find("exif: error reading 4 byte header, got 3, unexpected EOF"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\x1B["), std::string::npos) << "no console: " << shown;

    // A TIFF holds a whole report but no picture the tool decodes.
    tree.write("Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC.jpg", fullTiff());
    const std::string report = runOnTerminal(tree);
    EXPECT_NE(report.find("--------Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC.jpg--------"), std::string::npos) << report;
}

}  // namespace
}  // namespace photocap::testing
