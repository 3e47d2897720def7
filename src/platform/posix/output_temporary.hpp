#pragma once
// The temporary an output is written into before it is renamed over its name, in the output's own
// folder so that the rename cannot cross file systems.

#include <expected>
#include <string>

namespace photocap::platform {

struct OutputTemporary {
    int fd = -1;
    // Empty for a file without a name (O_TMPFILE), which the system removes with its last
    // descriptor, so that not even SIGKILL leaves it behind.
    std::string name;
};

enum class TemporaryKind { unnamedWherePossible, named };

// A new file in `folder` (ending with '/'), opened for reading and writing with the bits 0666 less
// the umask: without a name where the file system allows it, else under a fresh hidden name
// created with O_EXCL and O_NOFOLLOW, so no file already there, nor a link's target, is ever opened.
// A named one is remembered for removal at a signal or at the end of the process. Fails with errno.
std::expected<OutputTemporary, int> makeOutputTemporary(const std::string& folder,
                                                        TemporaryKind kind = TemporaryKind::unnamedWherePossible);

// Gives a temporary without a name a fresh hidden one in `folder`, remembered as above, so that it
// can be renamed over the output; one that has a name keeps it. Fails with errno.
std::expected<void, int> nameOutputTemporary(OutputTemporary& temporary, const std::string& folder);

// A file without a name in $TMPDIR (else /tmp), readable by this user only, for an output whose
// own folder takes no new file. Fails with errno.
std::expected<OutputTemporary, int> makeDetachedTemporary();

}  // namespace photocap::platform
