#include "platform/interruption.hpp"

#include <csignal>

#include "platform/posix/unfinished_output.hpp"

namespace photocap::platform {
namespace {

// Runs on whichever thread the signal hits. SA_RESETHAND has put back the default action and the
// signal is blocked while the handler runs, so the raise takes effect as the handler returns: the
// process ends by the signal, with the status a shell reports as 128+N.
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
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

void removeUnfinishedOutputOnInterruption() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) handleUnlessIgnored(signal);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace photocap::platform
