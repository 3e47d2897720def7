#include <algorithm>

#include "platform/files.hpp"

namespace photocap::platform {

Result<std::vector<std::uint8_t>> InputFile::readToEnd(std::size_t maxBytes) {
    std::vector<std::uint8_t> bytes;
    const std::size_t expected = sizeHint();
    const auto tooLarge = [&] {
        return fail(pathErrorText("read", path_, "file larger than " + std::to_string(maxBytes) + " bytes"));
    };
    if (expected > maxBytes) return tooLarge();
    bytes.resize(expected + 1);  // one spare byte tells a file that grew from one read to its end
    std::size_t filled = 0;
    for (;;) {
        if (filled > maxBytes) return tooLarge();
        if (filled == bytes.size()) bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
        auto n = read(std::span(bytes).subspan(filled));
        if (!n) return std::unexpected(n.error());
        if (*n == 0) break;
        filled += *n;
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace photocap::platform
