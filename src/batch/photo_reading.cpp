#include "batch/photo_reading.hpp"

#include <new>

#include "imaging/caption/captions.hpp"
#include "imaging/decode_picture.hpp"
#include "imaging/picture/image_to_rgba.hpp"
#include "imaging/picture/picture_errors.hpp"

namespace photocap::batch {
namespace {

struct Opened {
    Result<platform::InputFile> file;
    std::optional<platform::FileIdentity> identity;
};

Opened openPhoto(const std::string& path) {
    Opened opened{platform::InputFile::open(path), std::nullopt};
    if (opened.file) opened.identity = platform::identityOf(*opened.file);
    return opened;
}

Result<PhotoTexts> readTexts(platform::InputFile& inputFile) {
    return imaging::catchingOutOfMemory([&] { return readPhotoTexts(inputFile); },
                                        [] { return Result<PhotoTexts>(std::unexpected(imaging::outOfMemory())); });
}

// The file's bytes are dropped once the canvas is made.
Result<imaging::Canvas> decodeCanvas(platform::InputFile& inputFile2, imaging::DecodeProgress* progress) {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    const auto decode = [&]() -> Result<imaging::Canvas> {
        const auto fileBytes = inputFile2.readToEnd();
        if (!fileBytes) return std::unexpected(fileBytes.error());
        auto picture = imaging::decodePicture(*fileBytes, progress);
        if (!picture) return std::unexpected(picture.error());
        size = imaging::dimensionsOf(*picture);
        return imaging::imageToRGBA(std::move(*picture));
    };
    return imaging::catchingOutOfMemory(decode, [&]() -> Result<imaging::Canvas> {
        return std::unexpected(size ? imaging::notEnoughMemory(size->first, size->second).error()
                                    : imaging::outOfMemory());
    });
}

}  // namespace

PhotoRead readPhoto(const std::string& path, const std::string& name, const imaging::Font& ttffont,
                    imaging::PngWriter* writer, bool besideAnother) {
    PhotoRead read{.texts = PhotoTexts{}, .canvas = imaging::Canvas{}, .piecesAhead = nullptr, .source = std::nullopt};
    Opened inputFile = openPhoto(path);
    if (!inputFile.file) {
        read.texts = std::unexpected(inputFile.file.error());
        return read;
    }
    read.texts = readTexts(*inputFile.file);
    if (!read.texts) return read;

    Opened inputFile2 = openPhoto(path);
    if (!inputFile2.file) {
        read.canvas = std::unexpected(inputFile2.file.error());
        return read;
    }
    if (writer != nullptr) {
        try {
            const auto captions = captionTextsOf(name, *read.texts);
            read.piecesAhead = writer->makePiecesAhead(imaging::captionReach(ttffont, captions), besideAnother);
        } catch (const std::bad_alloc&) {
            // Compressing early only saves time.
        }
    }
    read.canvas = decodeCanvas(*inputFile2.file, read.piecesAhead.get());
    if (inputFile.identity && inputFile.identity == inputFile2.identity) read.source = inputFile.identity;
    // The two files close here, the second first.
    return read;
}

}  // namespace photocap::batch
