/*
 * Counts the processors the calling thread may run on, at least 1.
 */
#include "platform/cores.hpp"

#include <sched.h>
#include <thread>

namespace photocap::platform {

unsigned availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    // The affinity call fails where the kernel's mask is larger than cpu_set_t, which holds 1024
    // processors.
    unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
}

}  // namespace photocap::platform
