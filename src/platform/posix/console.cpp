#include "platform/console.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/posix/unfinished_output.hpp"

namespace photocap::platform {
namespace {

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

void printLine(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text).push_back('\n');
    writeAll(STDOUT_FILENO, line);
}

void printText(std::string_view text) { writeAll(STDOUT_FILENO, text); }

void writeError(std::string_view text) { writeAll(STDERR_FILENO, text); }

void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

void keepStandardStreamsApart() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open returns the lowest free number, which is this one.
        int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) ::close(opened);
    }
}

// A failure while an output is written ends the run here: its temporary goes too, so the earlier
// output stays as it was.
void exitProcess(int status) {
    removeUnfinishedOutput();
    std::_Exit(status);
}

}  // namespace photocap::platform
