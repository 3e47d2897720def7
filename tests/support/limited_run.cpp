#include "support/limited_run.hpp"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace photocap::testing {
namespace {

std::string readText(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

}  // namespace

RunResult runWithAddressSpaceLimit(const PhotoTree& tree, std::uint64_t bytes) {
    // The output files lie in the working folder, which the run skips as a folder of ../.
    // Everything the child needs is made before fork: between fork and exec only system calls run.
    const std::string program = PHOTOCAP_BINARY;
    const std::string work = tree.work().string();
    const std::string outPath = (tree.work() / "limited.out").string();
    const std::string errPath = (tree.work() / "limited.err").string();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (!std::string_view(*e).starts_with("TZ=")) env.emplace_back(*e);
    }
    env.emplace_back("TZ=UTC");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const rlimit limit{bytes, bytes};

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(work.c_str()) != 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) {
            ::_exit(126);
        }
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    RunResult result;
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = readText(outPath);
    result.err = readText(errPath);
    return result;
}

}  // namespace photocap::testing
