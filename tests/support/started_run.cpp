/*
 * Forks a child that execs the tool with its output going to two files, and follows it from the
 * parent by rereading those files and asking waitpid for its status. The constructor does all the
 * setup, and the other methods work on the process it leaves behind. They share ended_, which is
 * filled when the child is reaped and from then on keeps the pid from being waited for or
 * signalled again.
 */
#include "support/started_run.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace photocap::testing {
namespace {

std::string readText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

// Exit code 3 gives status 3 and signal 0; death by SIGKILL leaves status at -1 and sets signal to
// 9. The texts stay empty until wait() adds them.
RunResult resultOf(int status) {
    RunResult result;
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace

StartedRun::StartedRun(const PhotoTree& tree, const ResourceLimits& limits, const StartedAs& as) {
    // Everything the child needs is made before fork: between fork and exec only system calls run.
    const std::string program = toolUnderTest().string();
    const std::string launcher = toolLauncher();
    const std::string work = tree.work().string();
    outPath_ = (tree.work() / "run.out").string();
    errPath_ = (tree.work() / "run.err").string();
    std::vector<std::string> env;
    // One setting per name: the run's own win over the test's.
    const auto setByTheRun = [&](std::string_view entry) {
        // The name keeps its '=', so that "TZ=" does not also match TZDIR=.
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        if (name == "TZ=") return true;
        return std::any_of(as.extraEnv.begin(), as.extraEnv.end(), [&](const std::string& e) { return e.starts_with(name); });
    };
    for (char** e = environ; *e; ++e) {
        if (!setByTheRun(*e)) env.emplace_back(*e);
    }
    env.emplace_back("TZ=UTC");
    env.insert(env.end(), as.extraEnv.begin(), as.extraEnv.end());
    // These pointers lead into env's strings, so env must not change from here on.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    if (!launcher.empty()) argv.push_back(const_cast<char*>(launcher.c_str()));
    argv.push_back(const_cast<char*>(program.c_str()));
    argv.push_back(nullptr);
    std::vector<std::pair<int, rlimit>> rlimits;
    // Soft and hard limit are the same, so an unprivileged run cannot raise its own.
    if (limits.addressSpace) rlimits.push_back({RLIMIT_AS, {*limits.addressSpace, *limits.addressSpace}});
    if (limits.fileSize) rlimits.push_back({RLIMIT_FSIZE, {*limits.fileSize, *limits.fileSize}});

    // The files exist before the child runs, so that the test can read them at any moment.
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // The copies dup2 makes lose O_CLOEXEC, so the streams survive exec while these descriptors
    // close.
    const int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0 || err < 0) throw std::runtime_error("cannot open the run's standard streams");
    pid_ = ::fork();
    if (pid_ == 0) {
        if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(work.c_str()) != 0) {
            ::_exit(126);
        }
        for (const auto& [resource, limit] : rlimits) {
            if (::setrlimit(resource, &limit) != 0) ::_exit(126);
        }
        // The run meets signals as one started from a terminal does, whatever the test was started
        // from: a suite run in the background of a script hands its children SIGINT ignored, and
        // nohup SIGHUP, which the tool would keep ignoring.
        struct sigaction byDefault {};
        // Exec resets handled signals but passes on ignored ones and the signal mask, so both are
        // cleared here.
        byDefault.sa_handler = SIG_DFL;
        for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) ::sigaction(signal, &byDefault, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // Has to follow the reset above, which would undo it.
        for (const int signal : as.ignoredSignals) ::signal(signal, SIG_IGN);
        if (as.user) {
            // Groups go first: once setuid has given up root, setgroups and setgid would be
            // refused.
            const gid_t group = static_cast<gid_t>(*as.user);
            if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(*as.user) != 0) ::_exit(126);
        }
        if (launcher.empty()) ::execve(program.c_str(), argv.data(), envp.data());
        else ::execvpe(launcher.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    for (const int fd : {in, out, err}) ::close(fd);
    if (pid_ < 0) throw std::runtime_error("fork failed");
}

StartedRun::~StartedRun() {
    // A reaped pid may already belong to another process, and kill with -1 would reach every
    // process it may signal.
    if (ended_ || pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

std::string StartedRun::out() const { return readText(outPath_); }

bool StartedRun::ended() {
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs, so ended_ stays empty until there is a
    // status to keep.
    if (!ended_ && ::waitpid(pid_, &status, WNOHANG) == pid_) ended_ = resultOf(status);
    return ended_.has_value();
}

bool StartedRun::pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        // Asks once more, since the run may have written its last output between the check above
        // and its end.
        if (ended()) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

bool StartedRun::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    return pollUntil([&] { return out().find(text) != std::string::npos; }, timeout);
}

bool StartedRun::endsWithin(std::chrono::milliseconds timeout) {
    return pollUntil([&] { return ended(); }, timeout);
}

void StartedRun::signal(int number) const {
    // Until it is reaped, a finished child keeps its pid, so the signal cannot hit a stranger.
    if (!ended_) ::kill(pid_, number);
}

RunResult StartedRun::wait() {
    if (!ended_) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        ended_ = resultOf(status);
    }
    // A copy, so wait() can be called again; the files are read after the end and hold all the run
    // itself wrote.
    RunResult result = *ended_;
    result.out = readText(outPath_);
    result.err = readText(errPath_);
    return result;
}

}  // namespace photocap::testing
