/*
 * Takes the shooting time and five tags from one EXIF record and turns them into display strings,
 * which are later joined with the file name to make the captions.
 */
#include "batch/photo_texts.hpp"

#include "metadata/decode_exif.hpp"
#include "metadata/shooting_time.hpp"
#include "metadata/shooting_time_text.hpp"
#include "metadata/tag_value_text.hpp"

namespace photocap::batch {

// Every lookup runs, and may fail, before any text is made.
Result<PhotoTexts> readPhotoTexts(platform::InputFile& inputFile) {
    const auto record = metadata::decodeExif(inputFile);
    if (!record) return std::unexpected(record.error());
    const auto time = metadata::shootingTime(*record);
    if (!time) return std::unexpected(time.error());
    const metadata::TagValue* values[5];
    const char* const fieldNames[5] = {"Model", "Make", "FNumber", "FocalLengthIn35mmFilm", "ISOSpeedRatings"};
    // The first failure is the one returned: with both Make and ISOSpeedRatings failing, the
    // caller sees the one for Make.
    for (int i = 0; i < 5; ++i) {
        const auto value = record->lookup(fieldNames[i]);
        if (!value) return std::unexpected(value.error());
        values[i] = *value;
    }
    // These names are bound by position, so they must keep the order of fieldNames.
    const auto& [cameraModel, cameraMake, imageFNumber, imageFocalLengthIn35mmFilm, imageISO] = values;
    // Also filled by position, in the order PhotoTexts declares its members. They are all strings,
    // so a swapped pair would still compile.
    return PhotoTexts{metadata::shootingTimeText(*time), metadata::tagValueText(*cameraModel),
                      metadata::tagValueText(*cameraMake), metadata::tagValueText(*imageFNumber),
                      metadata::tagValueText(*imageFocalLengthIn35mmFilm), metadata::tagValueText(*imageISO)};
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

}  // namespace photocap::batch
