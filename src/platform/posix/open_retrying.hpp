#pragma once
// open(2) as every file step here calls it: asked again when a signal interrupts it, so that a
// signal the run goes on after never turns into a failure of its own.

#include <cerrno>
#include <fcntl.h>
#include <sys/types.h>

namespace photocap::platform {

// The descriptor, or -1 with errno set.
inline int openRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace photocap::platform
