#include "platform/temporary_name.hpp"

#include <chrono>
#include <cstdio>
#include <random>

namespace photocap::platform {

std::string freshTemporaryName(const std::string& folder) {
    std::random_device entropy;
    // The clock only matters where the random device is weak.
    const auto now = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long long bits = ((static_cast<unsigned long long>(entropy()) << 32) ^ entropy()) ^ now;
    char name[40];
    std::snprintf(name, sizeof name, ".photocap-%016llx.tmp", bits);
    return folder + name;
}

}  // namespace photocap::platform
