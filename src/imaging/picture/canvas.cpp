/*
 * Checks picture sizes and creates canvases. Canvas::allocate runs the size check first, then
 * leaves the block to allocateChecked and turns its std::bad_alloc into a failure that names the
 * size.
 */
#include "imaging/picture/canvas.hpp"

#include <new>
#include <string>
#include <utility>

#include "imaging/picture/picture_errors.hpp"
#include "platform/memory.hpp"

namespace photocap::imaging {

// A product equal to the limit still passes: under the default, 16384 x 16384 is exactly 2^28 and
// is accepted, while 16385 x 16384 is refused.
Result<> checkPictureSize(std::uint64_t width, std::uint64_t height, std::uint64_t limit) {
    // width and height are below 2^32 each, so the product cannot overflow 64 bits.
    if (width * height > limit) {
        return pictureFailure(PictureError::tooLarge,
                              {std::to_string(width), std::to_string(height), std::to_string(limit)});
    }
    return {};
}

Result<Canvas> Canvas::allocate(std::uint32_t width, std::uint32_t height, Canvas reused) {
    if (auto ok = checkPictureSize(width, height); !ok) return std::unexpected(ok.error());
    try {
        return allocateChecked(width, height, std::move(reused));
    } catch (const std::bad_alloc&) {
        return notEnoughMemory(width, height);
    }
}

Canvas Canvas::allocateChecked(std::uint32_t width, std::uint32_t height, Canvas reused) {
    Canvas canvas;
    canvas.width_ = width;
    canvas.height_ = height;
    std::size_t size = canvas.sizeBytes();
    // Bytes are compared, not shape, so a 4000 x 3000 block also serves 3000 x 4000. The old
    // samples stay in it.
    if (size > 0 && reused.samples_ && reused.sizeBytes() == size) {
        canvas.samples_ = std::move(reused.samples_);
        return canvas;
    }
    reused.samples_.reset();
    // An empty picture gets no block, so its data() is null.
    if (size > 0) {
        canvas.samples_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        platform::preferLargePages(canvas.samples_.get(), size);
    }
    return canvas;
}

}  // namespace photocap::imaging
