// photocap: captions every photo of the parent folder with its shooting data and exports it as PNG.
// The run is strict: the first failure ends it with one timestamped line on standard error.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/photo_listing.hpp"
#include "batch/photo_pipeline.hpp"
#include "batch/run_files.hpp"
#include "error.hpp"
#include "imaging/caption/captions.hpp"
#include "imaging/font/font.hpp"
#include "imaging/picture/picture_errors.hpp"
#include "platform/console.hpp"
#include "platform/cores.hpp"
#include "platform/files.hpp"
#include "platform/interruption.hpp"
#include "platform/local_zone.hpp"
#include "platform/memory.hpp"

namespace photocap {
namespace {

const std::string inputDirectory(batch::inputDirectory);
const std::string outputDirectory(batch::outputDirectory);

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

std::vector<std::string> listInput() { return checkError(batch::listPhotos(inputDirectory)); }

imaging::Font loadFont() { return checkError(batch::loadFont(batch::fontFile)); }

void printReport(const std::string& name, const batch::PhotoTexts& texts) {
    platform::printLine("--------" + name + "--------");
    for (const std::string* line : {&texts.shootingTime, &texts.model, &texts.make, &texts.fNumber,
                                    &texts.focalLengthIn35mmFilm, &texts.iso}) {
        platform::printLine(*line);
    }
}

// The output file goes before its result is checked: one that failed is removed by the run itself,
// not left for the system to remove as the process ends, which wine does only a moment after the
// process has been seen to end.
Result<> exportPhoto(const std::string& name, batch::PhotoPipeline& pipeline) {
    auto outputFile = pipeline.createOutput(outputDirectory + name);
    if (!outputFile) return std::unexpected(outputFile.error());
    platform::printLine("Exporting...");
    return pipeline.write(*outputFile);
}

void captionAndExport(const std::string& name, const batch::PhotoTexts& texts, imaging::Canvas& imageDataRGBA,
                      const imaging::Font& ttffont, batch::PhotoPipeline& pipeline) {
    imaging::drawCaptions(imageDataRGBA, ttffont, batch::captionTextsOf(name, texts));
    checkError(exportPhoto(name, pipeline));
}

// The photo was read, maybe ahead of its turn; what it shows, it shows now.
void processPhoto(batch::Photo& photo, const imaging::Font& ttffont, batch::PhotoPipeline& pipeline) {
    const batch::PhotoTexts texts = checkError(photo.texts());
    printReport(photo.name(), texts);
    imaging::Canvas& imageDataRGBA = *checkError(photo.canvas());
    // Memory running out from here on names the picture, as the decoders' own checks do; the
    // canvas itself is gone once written.
    const std::uint32_t width = imageDataRGBA.width(), height = imageDataRGBA.height();
    imaging::catchingOutOfMemory(
        [&] { captionAndExport(photo.name(), texts, imageDataRGBA, ttffont, pipeline); },
        [&] { stop(imaging::notEnoughMemory(width, height).error()); });
}

int run() {
    platform::ignoreBrokenPipes();
    platform::keepStandardStreamsApart();
    platform::keepLargeBlocksForReuse();
    platform::boundThreadReservations();
    platform::removeUnfinishedOutputOnInterruption();
    platform::loadLocalZone();
    // Memory running out anywhere else (start-up, the report) is a failure like any other.
    imaging::catchingOutOfMemory(
        [] {
            const auto files = listInput();
            const imaging::Font ttffont = loadFont();
            batch::PhotoPipeline pipeline(inputDirectory, files, ttffont, platform::availableCores());
            while (batch::Photo* photo = pipeline.next()) processPhoto(*photo, ttffont, pipeline);
        },
        [] { stop(imaging::outOfMemory()); });
    return 0;
}

}  // namespace
}  // namespace photocap

int main() { return photocap::run(); }
