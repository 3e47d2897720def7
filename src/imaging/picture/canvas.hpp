#pragma once
// The canvas: the raster of one photo, four 8-bit samples per pixel in the order red, green, blue,
// alpha, alpha-premultiplied, origin at the top left, rows exactly 4 x width bytes apart.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "error.hpp"

namespace photocap::imaging {

// The largest picture held in memory: 2^28 pixels, a canvas of 1 GiB. Anything larger is refused
// before a byte of it is allocated.
inline constexpr std::uint64_t maxCanvasPixels = std::uint64_t{1} << 28;

// "image: picture of WxH pixels is larger than the limit of N pixels", or nothing. A picture model
// of more bytes per pixel than the canvas has a lower limit of its own.
Result<> checkPictureSize(std::uint64_t width, std::uint64_t height, std::uint64_t limit = maxCanvasPixels);

class Canvas {
public:
    Canvas() = default;
    // Samples are left uninitialised: every decoder overwrites all of them. The one path for a
    // canvas of outside size: the size limit, then "image: not enough memory for a picture of WxH
    // pixels" when the allocation fails, never an exception.
    //
    // `reused` is a canvas done with. Of the same number of bytes, its block becomes the new
    // canvas's, which saves the system clearing fresh memory for it: in a folder of photos from one
    // camera that was a quarter of each decode. Otherwise it is freed before the new block is
    // allocated, so the two are never held at once.
    static Result<Canvas> allocate(std::uint32_t width, std::uint32_t height, Canvas reused);
    static Result<Canvas> allocate(std::uint32_t width, std::uint32_t height) { return allocate(width, height, {}); }
    // For a size that has passed checkPictureSize already; throws std::bad_alloc when memory runs
    // out, which the batch driver turns into the same failure.
    static Canvas allocateChecked(std::uint32_t width, std::uint32_t height, Canvas reused);
    static Canvas allocateChecked(std::uint32_t width, std::uint32_t height) { return allocateChecked(width, height, {}); }

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::size_t stride() const { return std::size_t{4} * width_; }
    std::size_t sizeBytes() const { return stride() * height_; }

    std::uint8_t* data() { return samples_.get(); }
    const std::uint8_t* data() const { return samples_.get(); }
    std::uint8_t* row(std::uint32_t y) { return samples_.get() + y * stride(); }
    const std::uint8_t* row(std::uint32_t y) const { return samples_.get() + y * stride(); }
    std::span<std::uint8_t> bytes() { return {samples_.get(), sizeBytes()}; }
    std::span<const std::uint8_t> bytes() const { return {samples_.get(), sizeBytes()}; }

private:
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::unique_ptr<std::uint8_t[]> samples_;
};

}  // namespace photocap::imaging
