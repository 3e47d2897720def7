/*
 * Walks the text one UTF-8 character at a time and copies or escapes each, so that even broken
 * input gives a readable result.
 */
#include "metadata/quoted_text.hpp"

#include "metadata/printable_characters.hpp"
#include "utf8.hpp"

namespace photocap::metadata {
namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// Writes exactly the given number of digits, highest first, with leading zeros: 0x7F in four
// digits is 007f.
void appendHex(std::string& out, char32_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(hexDigits[(value >> shift) & 0xF]);
}

void appendByteEscape(std::string& out, unsigned char byte) {
    out.append("\\x");
    appendHex(out, byte, 2);
}

void appendCharacter(std::string& out, char32_t codePoint, std::string_view encoded) {
    switch (codePoint) {
        case '"': out.append("\\\""); return;
        case '\\': out.append("\\\\"); return;
        case '\a': out.append("\\a"); return;
        case '\b': out.append("\\b"); return;
        case '\t': out.append("\\t"); return;
        case '\n': out.append("\\n"); return;
        case '\v': out.append("\\v"); return;
        case '\f': out.append("\\f"); return;
        case '\r': out.append("\\r"); return;
        default: break;
    }
    // Comes after the short escapes, so only control codes without one get here: 0x1B becomes
    // \x1b.
    if (codePoint < 0x20) {
        appendByteEscape(out, static_cast<unsigned char>(codePoint));
    } else if (isPrintable(codePoint)) {
        out.append(encoded);
    } else if (codePoint <= 0xFFFF) {
        out.append("\\u");
        appendHex(out, codePoint, 4);
    } else {
        out.append("\\U");
        appendHex(out, codePoint, 8);
    }
}

}  // namespace

std::string quotedText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    while (!text.empty()) {
        const auto character = decodeUtf8(text);
        // Only one byte is dropped, so decoding resumes at the very next one: 0xFF followed by A
        // gives \xffA.
        if (!character) {
            appendByteEscape(out, static_cast<unsigned char>(text[0]));
            text.remove_prefix(1);
            continue;
        }
        // The encoded bytes go along so that a printable character is copied without encoding it
        // again.
        appendCharacter(out, character->codePoint, text.substr(0, character->length));
        text.remove_prefix(character->length);
    }
    out.push_back('"');
    return out;
}

}  // namespace photocap::metadata
