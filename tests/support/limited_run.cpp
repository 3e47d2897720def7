/*
 * Starts one run with only an address-space cap and waits for its result.
 */
#include "support/limited_run.hpp"

#include "support/started_run.hpp"

namespace photocap::testing {

RunResult runWithAddressSpaceLimit(const PhotoTree& tree, std::uint64_t bytes) {
    return StartedRun(tree, {.addressSpace = bytes, .fileSize = {}}).wait();
}

}  // namespace photocap::testing
