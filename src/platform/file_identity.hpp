#pragma once
// Which file a name leads to, or an open file is, and in which state: the volume, the file's number
// on it, its size and the times its contents and its status last changed. The run compares them to
// tell whether a photo read ahead is still the file its name leads to, as it was when its read
// began, and not the output that an earlier photo wrote meanwhile.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.hpp"

namespace photocap::platform {

struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    // In the system's own units and epoch; a rewrite in place moves the change time even when the
    // modification time is put back.
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The file the path leads to now, links followed; nothing when the system cannot tell.
std::optional<FileIdentity> identityOf(const std::string& path);
// The file that was opened; nothing when the system cannot tell.
std::optional<FileIdentity> identityOf(const InputFile& file);

// Whether every change made to the file from now on shows in its identity. Times are stamped with
// the clock's tick, not its exact reading: a file changed within the tick that is still running
// could be changed again under the same stamps.
bool laterChangesShow(const FileIdentity& identity);

}  // namespace photocap::platform
