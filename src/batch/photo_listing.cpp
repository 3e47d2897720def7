#include "batch/photo_listing.hpp"

#include <algorithm>

#include "platform/listing.hpp"

namespace photocap::batch {

Result<std::vector<std::string>> listPhotos(const std::string& directory) {
    auto files = platform::listFolder(directory);
    if (!files) return std::unexpected(files.error());
    std::vector<std::string> names;
    for (auto& file : *files) {
        if (!file.isFolder) names.push_back(std::move(file.name));
    }
    // Byte order of the names: std::string compares its chars as unsigned values.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace photocap::batch
