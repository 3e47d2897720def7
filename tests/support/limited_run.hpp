#pragma once
// Runs the binary in a photo tree under an address-space limit (RLIMIT_AS), as batch schedulers
// and `ulimit -v` impose it: the limit is set in the child between fork and exec, so it holds from
// the program's first allocation on.

#include <cstdint>

#include "support/run_tool.hpp"

namespace photocap::testing {

// Runs photocap in tree.work() with TZ=UTC and an address space of at most `bytes`.
RunResult runWithAddressSpaceLimit(const PhotoTree& tree, std::uint64_t bytes);

}  // namespace photocap::testing
