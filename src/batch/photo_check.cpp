/*
 * Takes one photo through reading, decoding, captioning and the output checks, and gives back the
 * first failure met. checkPhoto wraps checkStages, which carries only the picture's size from the
 * decode on to the captions and the last check. Each figure told to `holds` is a new total that
 * replaces the one before, not an increment.
 */
#include "batch/photo_check.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "batch/photo_reading.hpp"
#include "imaging/caption/captions.hpp"
#include "imaging/decode_picture.hpp"
#include "imaging/picture/canvas.hpp"
#include "imaging/picture/picture_errors.hpp"
#include "imaging/png_encode/png_writer.hpp"
#include "platform/files.hpp"

namespace photocap::batch {
namespace {

using Size = std::pair<std::uint32_t, std::uint32_t>;

// The picture stage's decode, worded as the run words memory running out before the size is known.
Result<Size> decodeOnly(std::vector<std::uint8_t> fileBytes, const std::function<void(std::uint64_t)>& holds) {
    const std::uint64_t fileSize = fileBytes.size();
    return imaging::catchingOutOfMemory(
        [&] {
            return imaging::decodePictureRows(fileBytes, [&](std::uint64_t working) {
                // UINT64_MAX goes on as it is: adding the file's size would wrap it round, to
                // 2999999 for a file of 3000000 bytes.
                holds(working == UINT64_MAX ? working : fileSize + working);
            });
        },
        []() -> Result<Size> { return std::unexpected(imaging::outOfMemory()); });
}

// drawCaptions on the bottom rows it can reach, which it draws alike whatever the rows above: the
// rest of the canvas would only be memory. Memory running out names the picture, as in the run.
Result<> drawCaptionsOnly(Size size, const imaging::Font& ttffont, const imaging::CaptionTexts& texts,
                          const std::function<void(std::uint64_t)>& holds) {
    const auto [width, height] = size;
    const std::uint64_t reach = imaging::captionReach(ttffont, texts);
    // The smaller value is taken in 64 bits, so narrowing loses nothing: a reach of 900 gives 600
    // rows of a picture 600 high, and 900 of one 3000 high.
    const auto rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(height, reach));
    // Told before the band is allocated, since `holds` may wait. The file's bytes ended with
    // decodeOnly, so they no longer count.
    holds(std::uint64_t{4} * width * rows);
    return imaging::catchingOutOfMemory(
        [&]() -> Result<> {
            auto band = imaging::Canvas::allocate(width, rows);
            if (!band) return imaging::notEnoughMemory(width, height);
            std::ranges::fill(band->bytes(), std::uint8_t{0});
            imaging::drawCaptions(*band, ttffont, texts);
            return {};
        },
        [&]() -> Result<> { return imaging::notEnoughMemory(width, height); });
}

Result<> checkStages(const std::string& inputDirectory, const std::string& outputDirectory, const std::string& name,
                     const imaging::Font& ttffont, const std::function<void(std::uint64_t)>& holds) {
    PhotoFiles files = readPhotoFiles(inputDirectory + name);
    // The texts come first: when they fail, `bytes` is still an empty vector that passes its own
    // test.
    if (!files.texts) return std::unexpected(files.texts.error());
    if (!files.bytes) return std::unexpected(files.bytes.error());
    holds(files.bytes->size());
    const Result<Size> size = decodeOnly(std::move(*files.bytes), holds);
    if (!size) return std::unexpected(size.error());
    if (auto drawn = drawCaptionsOnly(*size, ttffont, captionTextsOf(name, *files.texts), holds); !drawn) return drawn;
    // The band ended with drawCaptionsOnly, and what follows needs only the size.
    holds(0);
    if (auto creatable = platform::OutputFile::checkCreate(outputDirectory + name); !creatable) return creatable;
    return imaging::checkEncodableSize(size->first, size->second);
}

}  // namespace

std::optional<Error> checkPhoto(const std::string& inputDirectory, const std::string& outputDirectory,
                                const std::string& name, const imaging::Font& ttffont,
                                const std::function<void(std::uint64_t)>& holds) {
    // Catches memory running out between the stages' own handlers, as while the paths or caption
    // texts are built.
    const Result<> checked = imaging::catchingOutOfMemory(
        [&] { return checkStages(inputDirectory, outputDirectory, name, ttffont, holds); },
        []() -> Result<> { return std::unexpected(imaging::outOfMemory()); });
    if (checked) return std::nullopt;
    return checked.error();
}

}  // namespace photocap::batch
