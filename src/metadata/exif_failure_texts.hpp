#pragma once
// Failure texts shared by more than one step of the EXIF decoding.

#include <string>
#include <string_view>

#include "metadata/quoted_text.hpp"

namespace photocap::metadata {

// Wraps a failure of the TIFF stream or of a directory in the main chain. The trailing space is
// part of the text.
inline std::string decodeFailedText(std::string_view tiffFailure) {
    std::string text = "exif: decode failed (";
    text.append(tiffFailure).append(") ");
    return text;
}

inline std::string notPresentText(std::string_view fieldName) {
    return "exif: tag " + quotedText(fieldName) + " is not present";
}

}  // namespace photocap::metadata
