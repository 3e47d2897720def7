#include "imaging/caption/utf8_walk.hpp"

#include <cstdint>

namespace photocap::imaging {
namespace {

struct LeadByte {
    int length;          // bytes in the sequence, 0 for a byte that cannot begin one
    char32_t bits;       // the payload bits of the lead byte
    std::uint8_t low;    // the allowed range of the second byte; it rules out overlong
    std::uint8_t high;   // forms, surrogates and values past U+10FFFF
};

LeadByte leadByte(std::uint8_t b) {
    if (b < 0x80) return {1, b, 0, 0};
    if (b < 0xC2) return {0, 0, 0, 0};
    if (b < 0xE0) return {2, char32_t(b & 0x1F), 0x80, 0xBF};
    if (b == 0xE0) return {3, 0, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0xD, 0x80, 0x9F};
    if (b < 0xF0) return {3, char32_t(b & 0x0F), 0x80, 0xBF};
    if (b == 0xF0) return {4, 0, 0x90, 0xBF};
    if (b < 0xF4) return {4, char32_t(b & 0x07), 0x80, 0xBF};
    if (b == 0xF4) return {4, 4, 0x80, 0x8F};
    return {0, 0, 0, 0};
}

}  // namespace

char32_t nextCodePoint(std::string_view text, std::size_t& position) {
    const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const LeadByte lead = leadByte(byteAt(position));
    if (lead.length == 1) {
        ++position;
        return lead.bits;
    }
    if (lead.length == 0 || text.size() - position < static_cast<std::size_t>(lead.length)) {
        ++position;
        return replacementCharacter;
    }
    const std::uint8_t second = byteAt(position + 1);
    if (second < lead.low || second > lead.high) {
        ++position;
        return replacementCharacter;
    }
    char32_t value = lead.bits << 6 | (second & 0x3F);
    for (int i = 2; i < lead.length; ++i) {
        const std::uint8_t next = byteAt(position + i);
        if ((next & 0xC0) != 0x80) {
            ++position;
            return replacementCharacter;
        }
        value = value << 6 | (next & 0x3F);
    }
    position += lead.length;
    return value;
}

}  // namespace photocap::imaging
