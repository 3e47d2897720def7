#include "imaging/png_encode/deflate_blocks.hpp"

#include <array>
#include <cstring>

namespace photocap::imaging {
namespace {

// Codes up to this long are decoded by one table look-up; longer ones, rare by their nature, bit
// by bit from the code counts.
constexpr unsigned tableBits = 11;
constexpr unsigned maxCodeBits = 15;

constexpr std::array<std::uint8_t, 29> lengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint8_t, 30> distanceExtraBits = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The bits of the stream from a bit position on, least significant first, as deflate packs them.
class Bits {
public:
    Bits(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), limit_(std::uint64_t{size} * 8) {}

    // At least 57 bits from the current position; the slack after the stream keeps the load inside
    // the buffer as long as the position is inside the stream.
    std::uint64_t peek() const {
        std::uint64_t word;
        std::memcpy(&word, bytes_ + (pos_ >> 3), 8);
        return word >> (pos_ & 7);
    }
    std::uint32_t take(unsigned count) {
        const auto value = static_cast<std::uint32_t>(peek() & ((std::uint64_t{1} << count) - 1));
        pos_ += count;
        return value;
    }
    void skip(std::uint64_t count) { pos_ += count; }
    void alignToByte() { pos_ = (pos_ + 7) & ~std::uint64_t{7}; }
    std::uint64_t position() const { return pos_; }
    bool inside() const { return pos_ <= limit_; }
    std::uint64_t bytesLeft() const { return (limit_ - pos_) / 8; }

private:
    const std::uint8_t* bytes_;
    std::uint64_t limit_;
    std::uint64_t pos_ = 0;
};

// A canonical Huffman code: a table for the short codes, counts and sorted symbols for the rest.
class Code {
public:
    // Entry: symbol << 4 | length; 0 where the code is longer than tableBits.
    bool build(const std::uint8_t* lengths, unsigned count) {
        std::array<std::uint16_t, maxCodeBits + 1> offsets{};
        counts_.fill(0);
        for (unsigned s = 0; s < count; ++s) ++counts_[lengths[s]];
        counts_[0] = 0;
        int left = 1;  // an over-subscribed code is no code
        for (unsigned len = 1; len <= maxCodeBits; ++len) {
            left = 2 * left - counts_[len];
            if (left < 0) return false;
        }
        for (unsigned len = 1; len < maxCodeBits; ++len) offsets[len + 1] = offsets[len] + counts_[len];
        for (unsigned s = 0; s < count; ++s) {
            if (lengths[s] != 0) symbols_[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
        }
        table_.fill(0);
        std::uint32_t code = 0;
        unsigned index = 0;
        for (unsigned len = 1; len <= tableBits; ++len) {
            for (unsigned k = 0; k < counts_[len]; ++k, ++code, ++index) {
                const std::uint32_t reversed = reverse(code, len);
                const auto entry = static_cast<std::uint16_t>(symbols_[index] << 4 | len);
                for (std::uint32_t at = reversed; at < table_.size(); at += 1u << len) table_[at] = entry;
            }
            code <<= 1;
        }
        return true;
    }

    // The next symbol, or -1 for bits that are no code.
    int decode(Bits& bits) const {
        unsigned used = 0;
        const int symbol = decode(bits.peek(), used);
        bits.skip(used);
        return symbol;
    }

    // The symbol that the low bits of `window` start with, adding its code's length to used.
    int decode(std::uint64_t window, unsigned& used) const {
        const std::uint16_t entry = table_[window & (table_.size() - 1)];
        if (entry != 0) [[likely]] {
            used += entry & 15;
            return entry >> 4;
        }
        // Codes are read most significant bit first, one bit at a time.
        int code = 0, first = 0, index = 0;
        for (unsigned len = 1; len <= maxCodeBits; ++len) {
            code |= static_cast<int>((window >> (len - 1)) & 1);
            const int count = counts_[len];
            if (code - first < count) {
                used += len;
                return symbols_[index + (code - first)];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

private:
    static std::uint32_t reverse(std::uint32_t code, unsigned len) {
        std::uint32_t r = 0;
        for (unsigned i = 0; i < len; ++i) r |= ((code >> i) & 1) << (len - 1 - i);
        return r;
    }

    std::array<std::uint16_t, 1u << tableBits> table_{};
    std::array<std::uint16_t, maxCodeBits + 1> counts_{};
    std::array<std::uint16_t, 288> symbols_{};
};

struct Codes {
    Code literals;
    Code distances;
};

const Codes& fixedCodes() {
    static const Codes codes = [] {
        Codes c;
        std::array<std::uint8_t, 288> lengths{};
        for (unsigned s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        c.literals.build(lengths.data(), 288);
        std::array<std::uint8_t, 30> distances;
        distances.fill(5);
        c.distances.build(distances.data(), 30);
        return c;
    }();
    return codes;
}

bool readDynamicCodes(Bits& bits, Codes& codes) {
    constexpr std::array<std::uint8_t, 19> order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const unsigned literalCount = bits.take(5) + 257;
    const unsigned distanceCount = bits.take(5) + 1;
    const unsigned lengthCodeCount = bits.take(4) + 4;
    if (literalCount > 286 || distanceCount > 30) return false;
    std::array<std::uint8_t, 19> lengthCodeLengths{};
    for (unsigned i = 0; i < lengthCodeCount; ++i) lengthCodeLengths[order[i]] = static_cast<std::uint8_t>(bits.take(3));
    Code lengthCode;
    if (!lengthCode.build(lengthCodeLengths.data(), 19)) return false;
    std::array<std::uint8_t, 286 + 30> lengths{};
    for (unsigned i = 0; i < literalCount + distanceCount;) {
        if (!bits.inside()) return false;
        const int symbol = lengthCode.decode(bits);
        if (symbol < 0) return false;
        if (symbol < 16) {
            lengths[i++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        unsigned repeat;
        std::uint8_t value = 0;
        if (symbol == 16) {
            if (i == 0) return false;
            value = lengths[i - 1];
            repeat = 3 + bits.take(2);
        } else {
            repeat = symbol == 17 ? 3 + bits.take(3) : 11 + bits.take(7);
        }
        if (i + repeat > literalCount + distanceCount) return false;
        while (repeat-- > 0) lengths[i++] = value;
    }
    if (lengths[256] == 0) return false;
    return codes.literals.build(lengths.data(), literalCount) &&
           codes.distances.build(lengths.data() + literalCount, distanceCount);
}

// Walks the codes of one block up to and past its end-of-block code. The bits are held in a word
// that is reloaded only when it may run short: the walk is one chain of dependent look-ups, and a
// load from memory in every link would double its length.
bool skipCodes(Bits& bits, const Codes& codes) {
    // A load gives at least 57 bits; a code takes at most 15, a length's extra bits and the
    // distance that follows at most 33.
    constexpr unsigned windowBits = 57;
    std::uint64_t window = bits.peek();
    unsigned used = 0;
    const auto reload = [&] {
        bits.skip(used);
        used = 0;
        if (!bits.inside()) return false;
        window = bits.peek();
        return true;
    };
    for (;;) {
        if (used > windowBits - 15 && !reload()) return false;
        const int symbol = codes.literals.decode(window >> used, used);
        if (symbol < 256) {
            if (symbol < 0) return false;
            continue;
        }
        if (symbol == 256) break;
        if (symbol > 285) return false;
        if (used > windowBits - 33 && !reload()) return false;
        used += lengthExtraBits[static_cast<unsigned>(symbol - 257)];
        const int distance = codes.distances.decode(window >> used, used);
        if (distance < 0 || distance > 29) return false;
        used += distanceExtraBits[static_cast<unsigned>(distance)];
    }
    bits.skip(used);
    return true;
}

}  // namespace

std::optional<LastBlock> findLastBlock(const std::uint8_t* stream, std::size_t size) {
    Bits bits(stream, size);
    Codes dynamic;
    for (;;) {
        if (!bits.inside()) return std::nullopt;
        const std::uint64_t header = bits.position();
        const bool final = bits.take(1) != 0;
        const unsigned type = bits.take(2);
        if (type == 0) {
            bits.alignToByte();
            if (!bits.inside() || bits.bytesLeft() < 4) return std::nullopt;
            const std::uint32_t length = bits.take(16);
            if ((bits.take(16) ^ 0xFFFF) != length || bits.bytesLeft() < length) return std::nullopt;
            bits.skip(std::uint64_t{length} * 8);
        } else if (type == 1) {
            if (!skipCodes(bits, fixedCodes())) return std::nullopt;
        } else if (type == 2) {
            if (!readDynamicCodes(bits, dynamic) || !skipCodes(bits, dynamic)) return std::nullopt;
        } else {
            return std::nullopt;
        }
        if (!bits.inside()) return std::nullopt;
        if (final) return LastBlock{header, bits.position()};
    }
}

}  // namespace photocap::imaging
