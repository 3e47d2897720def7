#include "platform/posix/unfinished_output.hpp"

#include <atomic>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace photocap::platform {
namespace {

// A signal handler can read no std::string: the name is copied into storage of its own. Of two
// buffers, the new name goes into the one not shown, and one store shows it, so the handler
// reads either the whole earlier name, the whole new one or none, never one half written.
char unfinishedNames[2][PATH_MAX];
std::atomic<const char*> unfinishedName{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "the name is read inside a signal handler");

}  // namespace

void rememberUnfinishedOutput(const std::string& temporary) {
    if (temporary.size() >= PATH_MAX) {
        unfinishedName.store(nullptr);
        return;
    }
    char* spare = unfinishedName.load() == unfinishedNames[0] ? unfinishedNames[1] : unfinishedNames[0];
    std::memcpy(spare, temporary.c_str(), temporary.size() + 1);
    unfinishedName.store(spare);
}

void forgetUnfinishedOutput() { unfinishedName.store(nullptr); }

void removeUnfinishedOutput() {
    if (const char* name = unfinishedName.exchange(nullptr)) ::unlink(name);
}

}  // namespace photocap::platform
