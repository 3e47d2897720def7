#pragma once

#include <string>
#include <utility>

namespace photocap::platform {

// A name in `folder` (ending with a separator) for an output's temporary: one no other run picks
// (64 random bits), hidden from an ordinary listing on POSIX, and short whatever the photo's name,
// so that it always fits the file system's limit on a name.
std::string freshTemporaryName(const std::string& folder);

// Tries before giving up when names collide, which 64 random bits make all but impossible.
inline constexpr int temporaryNameAttempts = 16;

// Calls make(name) with fresh names until a call is not refused for its name being taken, as
// nameTaken(result) tells, or the attempts are used up. Gives the last name and what make() gave.
template <class Make, class NameTaken>
auto withFreshTemporaryName(const std::string& folder, Make make, NameTaken nameTaken) {
    for (int attempt = 1;; ++attempt) {
        std::string name = freshTemporaryName(folder);
        auto made = make(name);
        if (attempt == temporaryNameAttempts || !nameTaken(made)) return std::pair(std::move(name), std::move(made));
    }
}

}  // namespace photocap::platform
