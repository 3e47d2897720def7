#pragma once

#include <expected>
#include <string>

namespace photocap::platform {

// Gives the new file `fd` what the regular file it replaces at `path` has, as writing into that
// file would have kept: its permission bits, its owner and group where this process may set
// them, and its extended attributes, which carry its ACL, each where the file system and the
// process allow it. `replaced` is that file held by O_PATH; nothing is done for another kind of
// entry. Fails with errno when an attribute cannot be set for another reason (no space for it).
std::expected<void, int> keepAttributesOfTheReplaced(int replaced, const std::string& path, int fd);

}  // namespace photocap::platform
