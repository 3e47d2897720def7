// What an output file owns is the same on every system: its handle and, while it has one, the
// temporary's name. Only removing the temporary is the system's (discard() lives beside each
// side's file code).

#include <utility>

#include "platform/files.hpp"

namespace photocap::platform {

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(std::move(other.handle_)),
      path_(std::move(other.path_)),
      temporary_(std::exchange(other.temporary_, {})),
      replaced_(std::move(other.replaced_)),
      folderRefusal_(std::exchange(other.folderRefusal_, 0)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        discard();
        handle_ = std::move(other.handle_);
        path_ = std::move(other.path_);
        temporary_ = std::exchange(other.temporary_, {});
        replaced_ = std::move(other.replaced_);
        folderRefusal_ = std::exchange(other.folderRefusal_, 0);
    }
    return *this;
}

OutputFile::~OutputFile() { discard(); }

}  // namespace photocap::platform
