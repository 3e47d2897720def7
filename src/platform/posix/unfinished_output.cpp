#include "platform/posix/unfinished_output.hpp"

#include <atomic>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace photocap::platform {
namespace {

// A signal handler can read no std::string: the name is copied into storage of its own, and the
// flag says whether it holds one. The name is only written while the flag is down.
char unfinishedName[PATH_MAX];
std::atomic<bool> unfinishedNamed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is read inside a signal handler");

}  // namespace

void rememberUnfinishedOutput(const std::string& temporary) {
    unfinishedNamed.store(false);
    if (temporary.size() >= sizeof unfinishedName) return;
    std::memcpy(unfinishedName, temporary.c_str(), temporary.size() + 1);
    unfinishedNamed.store(true);
}

void forgetUnfinishedOutput() { unfinishedNamed.store(false); }

void removeUnfinishedOutput() {
    if (unfinishedNamed.exchange(false)) ::unlink(unfinishedName);
}

}  // namespace photocap::platform
