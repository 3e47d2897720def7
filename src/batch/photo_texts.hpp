#pragma once
// The display texts of one photo, made once from its EXIF record for the report and the captions
// alike.

#include <string>

#include "error.hpp"
#include "imaging/caption/captions.hpp"
#include "platform/files.hpp"

namespace photocap::batch {

struct PhotoTexts {
    std::string shootingTime, model, make, fNumber, focalLengthIn35mmFilm, iso;
};

// The EXIF record read from inputFile, then the shooting time and the five lookups in the run's
// order: the first failure among them, or every text.
Result<PhotoTexts> readPhotoTexts(platform::InputFile& inputFile);

imaging::CaptionTexts captionTextsOf(const std::string& name, const PhotoTexts& texts);

}  // namespace photocap::batch
