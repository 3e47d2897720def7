#pragma once

#include <string>

namespace photocap::platform {

// A name in `folder` (ending with a separator) for an output's temporary: one no other run picks
// (64 random bits), hidden from an ordinary listing on POSIX, and short whatever the photo's name,
// so that it always fits the file system's limit on a name.
std::string freshTemporaryName(const std::string& folder);

// Tries before giving up when names collide, which 64 random bits make all but impossible.
inline constexpr int temporaryNameAttempts = 16;

}  // namespace photocap::platform
