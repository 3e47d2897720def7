#pragma once
// Expected canvases computed apart from the decoder under test: libjpeg-turbo decodes the file
// with its own settings-free defaults where possible, and the result goes through the picture
// models and imageToRGBA, the definition of the canvas.

#include <optional>

#include "imaging/picture/canvas.hpp"
#include "support/jpeg_builder.hpp"

namespace photocap::testing {

enum class ExpectedModel { grey, yCbCr, rgb, adobeCmyk, adobeYcck };

// Decodes the component planes with raw_data_out and builds the picture model by hand: the
// chroma of pixel (x, y) is the sample at (x * h / hmax, y * v / vmax). Empty when libjpeg-turbo
// refuses the file or reports corrupt data.
std::optional<imaging::Canvas> canvasFromPlanes(const Bytes& file, ExpectedModel model);

// libjpeg-turbo's own reading of the colour space, which agrees with photocap's for ordinary
// camera files (JFIF or EXIF YCbCr, grey).
std::optional<ExpectedModel> libraryColourGuess(const Bytes& file);

// Lets libjpeg-turbo upsample (plain replication) and interleave the components itself, then
// applies the colour formulas per pixel: a second, independent view of the chroma replication.
std::optional<imaging::Canvas> canvasFromScanlines(const Bytes& file, ExpectedModel model);

}  // namespace photocap::testing
