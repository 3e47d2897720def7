#include "platform/interruption.hpp"

#include <csignal>
#include <iterator>
#include <pthread.h>

#include "platform/posix/unfinished_output.hpp"

namespace photocap::platform {
namespace {

constexpr int interruptions[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t interruptionSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : interruptions) sigaddset(&set, signal);
    return set;
}

// Runs on the main thread only: every other thread is started with these signals held. SA_RESETHAND
// has put back the default action and sa_mask holds all three while the handler runs, so no second
// one nests inside it and the raise takes effect as the handler returns: the process ends by the
// signal, with the status a shell reports as 128+N.
extern "C" void removeThenEnd(int signal) {
    removeUnfinishedOutput();
    ::raise(signal);
}

void handleUnlessIgnored(int signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = removeThenEnd;
    action.sa_flags = SA_RESETHAND;
    action.sa_mask = interruptionSet();
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

void removeUnfinishedOutputOnInterruption() {
    for (const int signal : interruptions) handleUnlessIgnored(signal);
    std::signal(SIGXFSZ, SIG_IGN);
}

InterruptionsHeld::InterruptionsHeld() {
    const sigset_t held = interruptionSet();
    sigset_t before;
    if (::pthread_sigmask(SIG_BLOCK, &held, &before) != 0) return;
    for (unsigned i = 0; i < std::size(interruptions); ++i) {
        if (sigismember(&before, interruptions[i]) == 1) heldBefore_ |= 1u << i;
    }
}

InterruptionsHeld::~InterruptionsHeld() {
    sigset_t released;
    sigemptyset(&released);
    for (unsigned i = 0; i < std::size(interruptions); ++i) {
        if ((heldBefore_ & (1u << i)) == 0) sigaddset(&released, interruptions[i]);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &released, nullptr);
}

}  // namespace photocap::platform
