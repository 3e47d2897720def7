/*
 * Counts the processors the process may run on as the set bits of its affinity mask, so mask
 * 0b1011 gives 3. A failed call or a zero mask falls back to the active processors of all groups,
 * and the answer is never below 1.
 */
#include "platform/cores.hpp"

#include <bit>
#include <cstdint>
#include <windows.h>

namespace photocap::platform {

unsigned availableCores() {
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    }
    const DWORD active = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return active > 0 ? static_cast<unsigned>(active) : 1;
}

}  // namespace photocap::platform
