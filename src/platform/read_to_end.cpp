// Reading a photo or the font within the file limit: every read, and the read to the end.

#include <algorithm>

#include "platform/files.hpp"

namespace photocap::platform {

std::unexpected<Error> InputFile::tooLarge(std::size_t maxBytes) const {
    return fail(pathErrorText("read", path_, "file larger than " + std::to_string(maxBytes) + " bytes"));
}

// One byte past the limit is handed out, so that a reader can tell a file of exactly the limit from
// a longer one; the read after that fails, whatever the reader does with the bytes (the EXIF search
// skips through them), so a sparse file or an endless stream ends at the limit.
Result<std::size_t> InputFile::read(std::span<std::uint8_t> buffer) {
    constexpr std::uint64_t handedOutAtMost = std::uint64_t{maxFileBytes} + 1;
    if (bytesRead_ >= handedOutAtMost) return tooLarge(maxFileBytes);
    const auto allowed = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), handedOutAtMost - bytesRead_));
    auto got = readSome(buffer.first(allowed));
    if (got) bytesRead_ += *got;
    return got;
}

Result<std::vector<std::uint8_t>> InputFile::readToEnd(std::size_t maxBytes) {
    std::vector<std::uint8_t> bytes;
    const std::size_t expected = sizeHint();
    if (expected > maxBytes) return tooLarge(maxBytes);
    bytes.resize(expected + 1);  // one spare byte tells a file that grew from one read to its end
    std::size_t filled = 0;
    for (;;) {
        if (filled > maxBytes) return tooLarge(maxBytes);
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
