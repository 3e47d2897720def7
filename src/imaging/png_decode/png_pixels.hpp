#pragma once
// From unfiltered PNG rows to the picture model: which model a picture gets, and how each row's
// samples land in it.

#include <cstdint>
#include <span>

#include "error.hpp"
#include "imaging/picture/picture.hpp"
#include "imaging/png_decode/interlace.hpp"
#include "imaging/png_decode/png_header.hpp"

namespace photocap::imaging::png {

// How the samples of a row become the model's samples.
enum class SampleLayout {
    greyToGrey8,  // 1 to 8 bits, widened by bit replication
    grey16ToGrey16,
    greyKeyToRgba8,  // 1 to 8 bits with a colour key
    grey16KeyToRgba16,
    greyAlpha8,
    greyAlpha16,
    rgb8ToCanvas,
    rgb8KeyToRgba8,
    rgb16ToPremultiplied16,
    rgb16KeyToRgba16,
    rgba8,
    rgba16,
    indexed,
};

SampleLayout sampleLayoutOf(const ImageHeader& header, const ColourKey& key);

// A model of 16 bits per sample and four samples takes 8 bytes a pixel: it may take no more bytes
// than the largest canvas, so it holds half as many pixels.
inline constexpr std::uint64_t maxSixteenBitPixels = maxCanvasPixels * 4 / 8;

// Refuses a picture whose model would not fit the memory limit, before anything is allocated:
// the canvas limit in pixels, and the same limit in bytes for models of 8 bytes per pixel
// (maxSixteenBitPixels).
Result<> checkModelSize(const ImageHeader& header, SampleLayout layout);

// The model, with room reserved for the whole picture; the rows fill every sample.
Result<Picture> allocatePicture(const ImageHeader& header, SampleLayout layout, const Palette& palette);

class RowWriter {
public:
    RowWriter(const ImageHeader& header, const ColourKey& key, SampleLayout layout, Picture& picture);

    // Puts the unfiltered `row` of `pass`, row number `passRow` within it, into the picture.
    void write(std::span<const std::uint8_t> row, const Pass& pass, std::uint32_t passRow);

private:
    SampleLayout layout_;
    unsigned depth_;
    std::uint32_t width_;
    std::uint8_t greyKey8_ = 0;
    std::uint16_t key16_[3] = {0, 0, 0};
    std::uint8_t key8_[3] = {0, 0, 0};
    Picture& picture_;
};

}  // namespace photocap::imaging::png
