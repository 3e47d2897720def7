#include "batch/photo_reading.hpp"

#include <new>
#include <utility>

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

// The identity is taken before any byte is read, so that a change while reading shows too.
Opened openPhoto(const std::string& path) {
    Opened opened{platform::InputFile::open(path), std::nullopt};
    // Asked of the open file and not of the path, which may lead elsewhere by now.
    if (opened.file) opened.identity = platform::identityOf(*opened.file);
    return opened;
}

// A stage before the picture's size is known: memory running out is its failure, unworded.
template <class Read>
auto orOutOfMemory(Read read) -> decltype(read()) {
    return imaging::catchingOutOfMemory(read, [] { return decltype(read())(std::unexpected(imaging::outOfMemory())); });
}

// The file's bytes are dropped once decoded, before the canvas is made of the picture.
Result<imaging::Canvas> decodeCanvas(std::vector<std::uint8_t> fileBytes, imaging::DecodeProgress* progress,
                                     imaging::Canvas reused) {
    // Kept outside the lambda so the handler below can see it: memory that runs out inside
    // decodePicture gives the unworded failure, while running out in imageToRGBA names the width
    // and height.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    const auto decode = [&]() -> Result<imaging::Canvas> {
        auto picture = imaging::decodePicture(fileBytes, progress, std::move(reused));
        if (!picture) return std::unexpected(picture.error());
        size = imaging::dimensionsOf(*picture);
        // Swapping with an empty vector releases the block; clear() would keep its capacity.
        std::vector<std::uint8_t>().swap(fileBytes);
        return imaging::imageToRGBA(std::move(*picture));
    };
    return imaging::catchingOutOfMemory(decode, [&]() -> Result<imaging::Canvas> {
        return std::unexpected(size ? imaging::notEnoughMemory(size->first, size->second).error()
                                    : imaging::outOfMemory());
    });
}

}  // namespace

PhotoFiles readPhotoFiles(const std::string& path) {
    PhotoFiles files{.texts = PhotoTexts{}, .bytes = std::vector<std::uint8_t>{}, .source = std::nullopt};
    Opened inputFile = openPhoto(path);
    // Asked as the identity is taken: the tick that counts is the one running then.
    const bool changesShow = inputFile.identity && platform::laterChangesShow(*inputFile.identity);
    if (!inputFile.file) {
        files.texts = std::unexpected(inputFile.file.error());
        return files;
    }
    files.texts = orOutOfMemory([&] { return readPhotoTexts(*inputFile.file); });
    if (!files.texts) return files;

    Opened inputFile2 = openPhoto(path);
    if (!inputFile2.file) {
        files.bytes = std::unexpected(inputFile2.file.error());
        return files;
    }
    files.bytes = orOutOfMemory([&] { return inputFile2.file->readToEnd(); });
    if (inputFile.identity && inputFile.identity == inputFile2.identity) {
        files.source = inputFile.identity;
        files.changesShow = changesShow;
    }
    // The two files close here, the second first.
    return files;
}

PhotoRead decodePhoto(PhotoFiles files, const std::string& name, const imaging::Font& ttffont,
                      imaging::PngWriter* writer, bool besideAnother, imaging::Canvas reused) {
    PhotoRead read{.texts = std::move(files.texts),
                   .canvas = imaging::Canvas{},
                   .piecesAhead = nullptr,
                   .source = files.source,
                   .changesShow = files.changesShow};
    if (!read.texts) return read;
    if (!files.bytes) {
        read.canvas = std::unexpected(files.bytes.error());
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
    read.canvas = decodeCanvas(std::move(*files.bytes), read.piecesAhead.get(), std::move(reused));
    return read;
}

PhotoRead readPhoto(const std::string& path, const std::string& name, const imaging::Font& ttffont,
                    imaging::PngWriter* writer, bool besideAnother, imaging::Canvas reused) {
    return decodePhoto(readPhotoFiles(path), name, ttffont, writer, besideAnother, std::move(reused));
}

}  // namespace photocap::batch
