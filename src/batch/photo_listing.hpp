#pragma once
// The photos of a run, as every program of the project takes them.

#include <string>
#include <vector>

#include "error.hpp"

namespace photocap::batch {

// Every entry of `directory` that is not a folder, in the byte order of the names; the listing's
// failure (platform::listFolder) otherwise.
Result<std::vector<std::string>> listPhotos(const std::string& directory);

}  // namespace photocap::batch
