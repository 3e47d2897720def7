#pragma once
// The one way the parsers read outside input: a read-only window on bytes with the field reads of
// PNG, JPEG, TIFF and TrueType. Every read is bounds-checked: a field that does not lie wholly
// inside the window reads as 0, so a forgotten range check can give a wrong number but never a
// read outside the data. Code that must tell "absent" from "0" asks contains() first, or reads
// through a ByteCursor and checks ok().

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace photocap {

// PNG, JPEG and TrueType are big-endian; a TIFF stream names its order in its first two bytes.
enum class ByteOrder { littleEndian, bigEndian };

class ByteView {
public:
    ByteView() = default;
    explicit ByteView(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

    bool contains(std::uint64_t offset, std::uint64_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }

    std::uint8_t u8(std::uint64_t offset) const {
        return contains(offset, 1) ? bytes_[offset] : std::uint8_t{0};
    }
    std::uint16_t u16(std::uint64_t offset, ByteOrder order = ByteOrder::bigEndian) const {
        return static_cast<std::uint16_t>(field(offset, 2, order));
    }
    std::int16_t i16(std::uint64_t offset) const { return static_cast<std::int16_t>(u16(offset)); }
    std::uint32_t u32(std::uint64_t offset, ByteOrder order = ByteOrder::bigEndian) const {
        return static_cast<std::uint32_t>(field(offset, 4, order));
    }
    std::uint64_t u64(std::uint64_t offset, ByteOrder order) const { return field(offset, 8, order); }

    // Whether the bytes at `offset` spell `text`.
    bool holds(std::uint64_t offset, std::string_view text) const {
        if (!contains(offset, text.size())) return false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (bytes_[offset + i] != static_cast<std::uint8_t>(text[i])) return false;
        }
        return true;
    }

    // The bytes [offset, offset + count) clipped to the window.
    ByteView sub(std::uint64_t offset, std::uint64_t count) const {
        if (offset >= bytes_.size()) return {};
        const std::uint64_t left = bytes_.size() - offset;
        return ByteView(bytes_.subspan(offset, count < left ? count : left));
    }

private:
    std::uint64_t field(std::uint64_t offset, std::size_t width, ByteOrder order) const {
        if (!contains(offset, width)) return 0;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t at = order == ByteOrder::bigEndian ? i : width - 1 - i;
            value = value << 8 | bytes_[offset + at];
        }
        return value;
    }

    std::span<const std::uint8_t> bytes_;
};

// Reads fields one after another. Running past the end sets a sticky flag and yields zeros (or an
// empty view), and the position stays where the failed read began, so a decoder reads a whole
// structure and checks ok() once.
class ByteCursor {
public:
    explicit ByteCursor(ByteView view, std::uint64_t offset = 0) : view_(view), offset_(offset) {}

    bool ok() const { return ok_; }
    std::uint64_t offset() const { return offset_; }
    ByteView view() const { return view_; }

    std::uint8_t u8() { return take(1) ? view_.u8(offset_ - 1) : std::uint8_t{0}; }
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::uint16_t u16() { return take(2) ? view_.u16(offset_ - 2) : std::uint16_t{0}; }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    void skip(std::uint64_t count) { take(count); }

    // The next `count` bytes as a view of their own.
    ByteView bytes(std::uint64_t count) { return take(count) ? view_.sub(offset_ - count, count) : ByteView{}; }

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

}  // namespace photocap
