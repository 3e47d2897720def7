/*
 * Opens the font file, reads it whole and moves the bytes into the font parser, passing on the
 * first failing step's error unchanged.
 */
#include "batch/run_files.hpp"

#include <string>
#include <utility>

#include "platform/files.hpp"

namespace photocap::batch {

Result<imaging::Font> loadFont(std::string_view path) {
    auto file = platform::InputFile::open(std::string(path));
    if (!file) return std::unexpected(file.error());
    auto ttfData = file->readToEnd();
    if (!ttfData) return std::unexpected(ttfData.error());
    return imaging::parseFont(std::move(*ttfData));
}

}  // namespace photocap::batch
