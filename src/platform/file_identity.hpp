#pragma once
// Which file a name leads to, or an open file is: the volume and the file's number on it. The run
// compares them to tell whether a photo read ahead is still the file its name leads to, and not
// the output that an earlier photo wrote meanwhile.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.hpp"

namespace photocap::platform {

struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The file the path leads to now, links followed; nothing when the system cannot tell.
std::optional<FileIdentity> identityOf(const std::string& path);
// The file that was opened; nothing when the system cannot tell.
std::optional<FileIdentity> identityOf(const InputFile& file);

}  // namespace photocap::platform
