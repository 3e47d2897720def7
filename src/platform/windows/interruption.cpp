#include "platform/interruption.hpp"

namespace photocap::platform {

// The output temporary is marked for deletion until the instant it is renamed (and again between
// the tries of a refused rename), so the system removes it with the handle however the process
// ends; Ctrl-C's default ending is therefore right as it is. Windows has no file-size signal.
void removeUnfinishedOutputOnInterruption() {}

InterruptionsHeld::InterruptionsHeld() = default;
InterruptionsHeld::~InterruptionsHeld() = default;

}  // namespace photocap::platform
