// The handle's ownership is the same on every system; only releasing it is the system's (close()
// lives beside the file code of each side).

#include <utility>

#include "platform/files.hpp"

namespace photocap::platform {

OwnedHandle& OwnedHandle::operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, none);
    }
    return *this;
}

OwnedHandle::~OwnedHandle() { close(); }

}  // namespace photocap::platform
