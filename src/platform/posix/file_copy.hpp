#pragma once

#include <expected>

namespace photocap::platform {

// Copies all of `from`, from its start, to `to` at its current offset, inside the kernel where it
// can. Fails with errno.
std::expected<void, int> copyWholeFile(int from, int to);

}  // namespace photocap::platform
