#pragma once
// A reusable byte buffer that is never zero-filled: its users overwrite what they read back, and
// the writer keeps its buffers from photo to photo so their pages are touched only once per run.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace photocap::imaging {

class ByteBuffer {
public:
    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t capacity() const { return capacity_; }

    // Makes room for size bytes; the content is not kept.
    void reserve(std::size_t size) {
        if (size > capacity_) reallocate(size, 0);
    }

    // Makes room for size bytes and keeps the first kept bytes.
    void grow(std::size_t size, std::size_t kept) {
        if (size > capacity_) reallocate(size, kept);
    }

    // Holds exactly the first size bytes, to keep them long without the room beyond.
    void shrinkTo(std::size_t size) {
        if (size < capacity_) reallocate(size, size);
    }

private:
    void reallocate(std::size_t size, std::size_t kept) {
        auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        if (kept > 0) std::memcpy(bytes.get(), bytes_.get(), kept);
        bytes_ = std::move(bytes);
        capacity_ = size;
    }

    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t capacity_ = 0;
};

}  // namespace photocap::imaging
