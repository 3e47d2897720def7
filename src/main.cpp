// photocap: captions every photo of the parent folder with its shooting data and exports it as PNG.
// The run is strict: the first failure ends it with one timestamped line on standard error.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "error.hpp"
#include "imaging/caption/captions.hpp"
#include "imaging/decode_picture.hpp"
#include "imaging/font/font.hpp"
#include "imaging/picture/image_to_rgba.hpp"
#include "imaging/picture/picture_errors.hpp"
#include "imaging/png_encode/png_writer.hpp"
#include "metadata/decode_exif.hpp"
#include "metadata/shooting_time.hpp"
#include "metadata/shooting_time_text.hpp"
#include "metadata/tag_value_text.hpp"
#include "platform/console.hpp"
#include "platform/cores.hpp"
#include "platform/files.hpp"
#include "platform/interruption.hpp"
#include "platform/listing.hpp"
#include "platform/local_zone.hpp"
#include "platform/memory.hpp"

namespace photocap {
namespace {

const std::string inputDirectory = "../";
const std::string outputDirectory = "../output/";
const std::string fontFile = "SpaceMono-Bold.ttf";

std::string failureLine(const Error& err) {
    const platform::CivilTime now = platform::localNow();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", now.year, now.month,
                  now.day, now.hour, now.minute, now.second);
    std::string line = stamp + err.text;
    if (!line.ends_with('\n')) line.push_back('\n');
    return line;
}

[[noreturn]] void stop(const Error& err) {
    platform::writeError(failureLine(err));
    platform::exitProcess(1);
}

// Returns the value of a successful step; any failure ends the run here.
template <class T>
T checkError(Result<T> result) {
    if (!result) stop(result.error());
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

std::vector<platform::ListingEntry> listInput() {
    auto files = checkError(platform::listFolder(inputDirectory));
    // Byte order of the names: std::string compares its chars as unsigned values.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return files;
}

imaging::Font loadFont() {
    auto file = checkError(platform::InputFile::open(fontFile));
    auto ttfData = checkError(file.readToEnd());
    return checkError(imaging::parseFont(std::move(ttfData)));
}

// The display texts of one photo, made once for the report and the captions alike.
struct PhotoTexts {
    std::string shootingTime, model, make, fNumber, focalLengthIn35mmFilm, iso;
};

// Every lookup runs, and may stop the run, before any text is made or printed.
PhotoTexts readMetadata(platform::InputFile& inputFile) {
    const auto record = checkError(metadata::decodeExif(inputFile));
    const auto time = checkError(metadata::shootingTime(record));
    const metadata::TagValue* cameraModel = checkError(record.lookup("Model"));
    const metadata::TagValue* cameraMake = checkError(record.lookup("Make"));
    const metadata::TagValue* imageFNumber = checkError(record.lookup("FNumber"));
    const metadata::TagValue* imageFocalLengthIn35mmFilm = checkError(record.lookup("FocalLengthIn35mmFilm"));
    const metadata::TagValue* imageISO = checkError(record.lookup("ISOSpeedRatings"));
    return {metadata::shootingTimeText(time), metadata::tagValueText(*cameraModel),
            metadata::tagValueText(*cameraMake), metadata::tagValueText(*imageFNumber),
            metadata::tagValueText(*imageFocalLengthIn35mmFilm), metadata::tagValueText(*imageISO)};
}

void printReport(const std::string& name, const PhotoTexts& texts) {
    platform::printLine("--------" + name + "--------");
    for (const std::string* line : {&texts.shootingTime, &texts.model, &texts.make, &texts.fNumber,
                                    &texts.focalLengthIn35mmFilm, &texts.iso}) {
        platform::printLine(*line);
    }
}

imaging::CaptionTexts captionTextsOf(const std::string& name, const PhotoTexts& texts) {
    return imaging::captionTexts({
        .focalLengthIn35mmFilm = texts.focalLengthIn35mmFilm,
        .fNumber = texts.fNumber,
        .iso = texts.iso,
        .make = texts.make,
        .model = texts.model,
        .shootingTime = texts.shootingTime,
        .fileName = name,
    });
}

// The size of the photo in hand once it is decoded, so that memory running out after that point
// names the picture as the decoders' own checks do.
struct PictureSize {
    std::uint64_t width = 0, height = 0;
    bool known = false;
};

// The file's bytes are dropped once the canvas is made, before captions and export.
imaging::Canvas decodePhoto(platform::InputFile& inputFile2, PictureSize& size, imaging::DecodeProgress& progress) {
    const auto fileBytes = checkError(inputFile2.readToEnd());
    imaging::Picture picture = checkError(imaging::decodePicture(fileBytes, &progress));
    std::tie(size.width, size.height) = imaging::dimensionsOf(picture);
    size.known = true;
    return imaging::imageToRGBA(std::move(picture));
}

// Whatever ends a photo before its export, no task made ahead may read its canvas afterwards:
// unwinding drops them, and so does a failure before stopping the run.
class EarlyPiecesGuard {
public:
    explicit EarlyPiecesGuard(imaging::PngWriter& writer) : writer_(writer) {}
    ~EarlyPiecesGuard() { writer_.dropEarlyPieces(); }
    EarlyPiecesGuard(const EarlyPiecesGuard&) = delete;
    EarlyPiecesGuard& operator=(const EarlyPiecesGuard&) = delete;

    [[noreturn]] void stopThen(const Error& err) const {
        writer_.dropEarlyPieces();
        stop(err);
    }

private:
    imaging::PngWriter& writer_;
};

void processPhoto(const std::string& name, const imaging::Font& ttffont, imaging::PngWriter& writer,
                  PictureSize& size) {
    const std::string photoPath = inputDirectory + name;
    auto inputFile = checkError(platform::InputFile::open(photoPath));
    const PhotoTexts texts = readMetadata(inputFile);
    printReport(name, texts);

    const imaging::CaptionTexts captions = captionTextsOf(name, texts);
    auto inputFile2 = checkError(platform::InputFile::open(photoPath));
    // The rows above the captions are encoded while the rest is decoded. The canvas is declared
    // before the guard, so that the tasks still reading it are stopped before it goes.
    imaging::Canvas imageDataRGBA;
    const EarlyPiecesGuard early(writer);
    imageDataRGBA = decodePhoto(inputFile2, size, writer.encodeWhileDecoding(imaging::captionReach(ttffont, captions)));

    imaging::drawCaptions(imageDataRGBA, ttffont, captions);

    auto created = platform::OutputFile::create(outputDirectory + name);
    if (!created) early.stopThen(created.error());
    auto& outputFile = *created;
    platform::printLine("Exporting...");
    checkError(writer.write(imageDataRGBA, outputFile));
    checkError(outputFile.commit());
    // The two photo files close here, as the locals unwind.
}

Error memoryFailure(const PictureSize& size) {
    return size.known ? imaging::notEnoughMemory(size.width, size.height).error() : imaging::outOfMemory();
}

// Memory running out is a failure like any other. The checked paths (the canvas, the picture
// models, the PNG rows, the JPEG library's pools) report it with the picture's size; what remains
// (containers of the EXIF reader, the file bytes, imageToRGBA, the caption spans, the encoder's
// buffers) is caught here, once per photo. A size too large for a container (std::length_error)
// is the same failure.
void processPhotoOrStop(const std::string& name, const imaging::Font& ttffont, imaging::PngWriter& writer) {
    PictureSize size;
    try {
        processPhoto(name, ttffont, writer, size);
    } catch (const std::bad_alloc&) {
        stop(memoryFailure(size));
    } catch (const std::length_error&) {
        stop(memoryFailure(size));
    }
}

int run() {
    platform::ignoreBrokenPipes();
    platform::keepStandardStreamsApart();
    platform::keepLargeBlocksForReuse();
    platform::boundThreadReservations();
    platform::removeUnfinishedOutputOnInterruption();
    // Start-up (the listing, the font, the writer's pool) gets the same treatment as a photo.
    try {
        const auto files = listInput();
        const imaging::Font ttffont = loadFont();
        imaging::PngWriter writer(platform::availableCores());
        for (const auto& file : files) {
            if (file.isFolder) continue;
            processPhotoOrStop(file.name, ttffont, writer);
        }
    } catch (const std::bad_alloc&) {
        stop(imaging::outOfMemory());
    } catch (const std::length_error&) {
        stop(imaging::outOfMemory());
    }
    return 0;
}

}  // namespace
}  // namespace photocap

int main() { return photocap::run(); }
