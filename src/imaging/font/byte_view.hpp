#pragma once
// A read-only window on font bytes with big-endian field reads. Every read is bounds-checked: a
// field that does not lie wholly inside the window reads as 0, so a forgotten range check can give
// a wrong number but never a read outside the data. Code that must tell "absent" from "0" asks
// contains() first.

#include <cstddef>
#include <cstdint>
#include <span>

#include "big_endian.hpp"

namespace photocap::imaging {

class ByteView {
public:
    ByteView() = default;
    explicit ByteView(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }

    bool contains(std::uint64_t offset, std::uint64_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }

    std::uint8_t u8(std::uint64_t offset) const {
        return contains(offset, 1) ? bytes_[offset] : std::uint8_t{0};
    }
    std::uint16_t u16(std::uint64_t offset) const {
        if (!contains(offset, 2)) return 0;
        return bigEndian16(&bytes_[offset]);
    }
    std::int16_t i16(std::uint64_t offset) const { return static_cast<std::int16_t>(u16(offset)); }
    std::uint32_t u32(std::uint64_t offset) const {
        if (!contains(offset, 4)) return 0;
        return bigEndian32(&bytes_[offset]);
    }

    // The bytes [offset, offset + count) clipped to the window.
    ByteView sub(std::uint64_t offset, std::uint64_t count) const {
        if (offset >= bytes_.size()) return {};
        const std::uint64_t left = bytes_.size() - offset;
        return ByteView(bytes_.subspan(offset, count < left ? count : left));
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// Reads fields one after another. Running past the end sets a sticky flag and yields zeros, so a
// decoder reads a whole structure and checks ok() once.
class ByteCursor {
public:
    ByteCursor(ByteView view, std::uint64_t offset) : view_(view), offset_(offset) {}

    bool ok() const { return ok_; }
    std::uint64_t offset() const { return offset_; }

    std::uint8_t u8() { return take(1) ? view_.u8(offset_ - 1) : std::uint8_t{0}; }
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::uint16_t u16() { return take(2) ? view_.u16(offset_ - 2) : std::uint16_t{0}; }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    void skip(std::uint64_t count) { take(count); }

private:
    bool take(std::uint64_t count) {
        if (!ok_ || !view_.contains(offset_, count)) {
            ok_ = false;
            return false;
        }
        offset_ += count;
        return true;
    }

    ByteView view_;
    std::uint64_t offset_;
    bool ok_ = true;
};

}  // namespace photocap::imaging
