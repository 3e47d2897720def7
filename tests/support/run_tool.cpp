/*
 * Starts a program as a child process in a temporary photo tree and collects its exit status or
 * signal and the text it wrote to its pipes. PhotoTree::run sets TZ=UTC and goes through
 * runProgram and runCommand to spawnAndWait, which spawns the child, drains the pipes and only
 * then reaps it. Environment variables choose the binary and an optional launcher, and the
 * binary's extension decides whether Windows or POSIX texts are expected. The remaining functions
 * build or check expected output lines.
 */
#include "support/run_tool.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace photocap::testing {
namespace fs = std::filesystem;

namespace {

// Takes data from whichever pipe has some until both reach end of file. Reading one to its end
// before the other could deadlock, with the child blocked on the full second pipe. outFd is -1
// when standard output is not captured.
void drain(int outFd, int errFd, RunResult& result) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = (outFd >= 0) + (errFd >= 0);
    if (outFd < 0) fds[0].fd = -1;
    char buffer[65536];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // When the writer has gone and nothing is left to read, poll may report POLLHUP
            // without POLLIN; testing POLLIN alone would loop forever without closing the pipe.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                // poll skips entries with a negative descriptor, so the closed number is not
                // polled or read again.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

// With a launcher, the program becomes its first argument, and the run counts as emulated, which
// allows runCommand its one repeat.
RunResult runProgram(const fs::path& program, const fs::path& workingFolder, StdoutMode mode,
                     const std::vector<std::string>& extraEnv, const std::string& launcher) {
    std::vector<std::string> command;
    if (!launcher.empty()) command.push_back(launcher);
    command.push_back(program.string());
    return runCommand(command, workingFolder, mode, extraEnv, !launcher.empty());
}

namespace {

// The environment of this process with `extraEnv` set over it, the later of two settings winning.
std::vector<std::string> environmentWith(const std::vector<std::string>& extraEnv) {
    // The key keeps its '=', so "TZ=UTC" gives "TZ=" and cannot match "TZX=1".
    const auto keyOf = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    const auto setLater = [&](const std::string& entry, std::size_t from) {
        for (std::size_t i = from; i < extraEnv.size(); ++i) {
            if (keyOf(extraEnv[i]) == keyOf(entry)) return true;
        }
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (!setLater(*e, 0)) env.push_back(*e);
    }
    // Each setting is compared only with those after it: of {"TZ=UTC", "TZ=CET"} the first is
    // dropped and the second stays.
    for (std::size_t i = 0; i < extraEnv.size(); ++i) {
        if (!setLater(extraEnv[i], i + 1)) env.push_back(extraEnv[i]);
    }
    return env;
}

RunResult spawnAndWait(const std::vector<std::string>& command, const fs::path& workingFolder, StdoutMode mode,
                       const std::vector<std::string>& extraEnv) {
    int outPipe[2], errPipe[2];
    // Close-on-exec keeps the pipe ends themselves out of the child; the dup2 copies made below
    // lack the flag and survive the exec.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Closing the read end before the spawn leaves standard output, where it is open, a pipe
    // without a reader, so writes to it fail. The -1 tells drain to skip it.
    if (mode != StdoutMode::pipe) {
        ::close(outPipe[0]);
        outPipe[0] = -1;
    }

    std::vector<std::string> env = environmentWith(extraEnv);
    std::vector<char*> envp;
    // envp points into the strings of env, so env must stay unchanged until the spawn has
    // returned.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (mode == StdoutMode::closed) {
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    // Changes the folder of the child only. It happens before the exec, so a relative program path
    // with a slash is resolved from workingFolder.
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid;
    // posix_spawnp searches PATH only for a name without a slash, so a path runs as it is.
    int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // posix_spawnp returns the error number instead of setting errno.
    if (rc != 0) throw std::runtime_error("spawn failed: " + std::string(std::strerror(rc)));

    RunResult result;
    // This must follow the closing of the parent's write ends, or end of file would never come,
    // and precede waitpid, as a child blocked on a full pipe never exits.
    drain(outPipe[0], errPipe[0], result);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace

RunResult runCommand(const std::vector<std::string>& command, const fs::path& workingFolder, StdoutMode mode,
                     const std::vector<std::string>& extraEnv, bool emulated) {
    RunResult result = spawnAndWait(command, workingFolder, mode, extraEnv);
    // Under wine, now and then a start on a busy machine (one in about 2,000 in one run) ends with
    // status 1 and nothing on standard error: the emulator's loss, since the tool never fails
    // without its line. That one is run again; a fault of the tool's own would repeat and still
    // fail the test.
    if (emulated && mode == StdoutMode::pipe && result.status == 1 && result.err.empty()) {
        // The second result replaces the first entirely, and the repeat finds the working folder
        // as the first run left it.
        result = spawnAndWait(command, workingFolder, mode, extraEnv);
    }
    return result;
}

PhotoTree::PhotoTree() {
    std::string pattern = (fs::temp_directory_path() / "photocap-e2e-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // mkdtemp has replaced the X's in place, so pattern now holds the real path.
    root_ = pattern;
    fs::create_directory(work());
    fs::create_directory(output());
    fs::copy_file(PHOTOCAP_FONT_PATH, work() / "SpaceMono-Bold.ttf");
}

PhotoTree::~PhotoTree() {
    std::error_code ignored;
    // Tests may leave read-only files and folders behind; make them removable first.
    for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator(); ++it) {
        // Symlinks are skipped because permissions would follow them and change targets outside
        // the tree. A folder gets its rights before the iterator's next step enters it.
        if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root_, ignored);
}

// The name is relative to the root of the tree, while readOutput takes one relative to the output
// folder.
void PhotoTree::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    writeFile(root_ / name, bytes);
}

std::vector<std::uint8_t> PhotoTree::readOutput(const std::string& name) const {
    return readFile(output() / name);
}

RunResult PhotoTree::run(StdoutMode mode, const std::vector<std::string>& extraEnv) const {
    // TZ comes first so that an entry in extraEnv can override it, the later setting winning.
    std::vector<std::string> env = {"TZ=UTC"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return runProgram(toolUnderTest(), work(), mode, env, toolLauncher());
}

fs::path toolUnderTest() {
    const char* tool = std::getenv("PHOTOCAP_TOOL");
    // A variable set to an empty string counts as unset.
    return tool && *tool ? fs::path(tool) : fs::path(PHOTOCAP_BINARY);
}

std::string toolLauncher() {
    const char* launcher = std::getenv("PHOTOCAP_LAUNCHER");
    return launcher ? launcher : "";
}

// Goes by the binary's name, not the host system, so an .exe run through a launcher on Linux
// counts as Windows.
bool toolIsWindows() { return toolUnderTest().extension() == ".exe"; }

std::string utcAbbreviation() { return toolIsWindows() ? "GMT" : "UTC"; }

std::string fullTiffReport(const std::string& name, const std::string& time) {
    return "--------" + name + "--------\n" + time + "\n\"ACME C10\"\n\"ACME\"\n\"28/10\"\n50\n200\n";
}

namespace {

int windowsCode(SystemFailure failure) {
    switch (failure) {
        case SystemFailure::fileNotFound: return 2;     // ERROR_FILE_NOT_FOUND
        case SystemFailure::pathNotFound: return 3;     // ERROR_PATH_NOT_FOUND
        case SystemFailure::accessDenied: return 5;     // ERROR_ACCESS_DENIED
        case SystemFailure::notPermitted: return 5;     // Windows knows no separate "not permitted"
        case SystemFailure::diskFull: return 112;       // ERROR_DISK_FULL
        case SystemFailure::sharingViolation: return 32;  // ERROR_SHARING_VIOLATION
    }
    return 0;
}

// Both "not found" cases give ENOENT here, though Windows tells them apart as 2 and 3.
int posixCode(SystemFailure failure) {
    switch (failure) {
        case SystemFailure::fileNotFound: return ENOENT;
        case SystemFailure::pathNotFound: return ENOENT;
        case SystemFailure::accessDenied: return EACCES;
        case SystemFailure::notPermitted: return EPERM;
        case SystemFailure::diskFull: return ENOSPC;
        case SystemFailure::sharingViolation: return EBUSY;  // Linux shares every open file
    }
    return 0;
}

}  // namespace

std::string systemText(SystemFailure failure) {
    if (!toolIsWindows()) return std::strerror(posixCode(failure));
    const char* helper = std::getenv("PHOTOCAP_SYSTEM_TEXT_TOOL");
    if (!helper) throw std::runtime_error("PHOTOCAP_SYSTEM_TEXT_TOOL names no helper for the Windows texts");
    const std::string code = std::to_string(windowsCode(failure));
    const std::string command = (toolLauncher().empty() ? "" : toolLauncher() + " ") + helper + " " + code;
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        ::pclose(pipe);
    }
    // Also catches a failed popen or a silent helper, since text is then empty.
    if (!text.ends_with('\n')) throw std::runtime_error("no system text from " + command);
    text.pop_back();
    return text;
}

bool startsWithTimestamp(std::string_view line) {
    // "YYYY/MM/DD hh:mm:ss "
    constexpr std::string_view shape = "dddd/dd/dd dd:dd:dd ";
    if (line.size() < shape.size()) return false;
    // A 'd' accepts any digit and other characters must match exactly; ranges are not checked, so
    // "9999/99/99 99:99:99 " passes.
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (shape[i] == 'd' ? !digit : line[i] != shape[i]) return false;
    }
    return true;
}

std::string withoutTimestamp(const std::string& failureLine) {
    if (!startsWithTimestamp(failureLine)) return "<bad stamp>" + failureLine;
    // 20 is the length of the stamp with its trailing space: "2024/01/02 03:04:05 no file" becomes
    // "no file".
    return failureLine.substr(20);
}

}  // namespace photocap::testing
