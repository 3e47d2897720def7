#include "platform/windows/console_writer.hpp"

#include "platform/windows/utf16.hpp"
#include "utf8.hpp"

namespace photocap::platform {
namespace {

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Whether continuation bytes can make these first bytes a character. Only the second byte is ever
// restricted (after E0, ED, F0 and F4), and each allowed range reaches 0x80 or 0xBF: padding with
// either settles it by the same strict rule that the conversion uses.
bool canBeCompleted(std::string_view start) {
    for (const char padding : {'\x80', '\xBF'}) {
        std::string candidate(start);
        while (candidate.size() < 4) {
            candidate.push_back(padding);
            const auto character = decodeUtf8(candidate);
            if (character && character->length == candidate.size()) return true;
        }
    }
    return false;
}

}  // namespace

std::size_t incompleteCharacterTail(std::string_view bytes) {
    for (std::size_t length = 1; length <= 3 && length <= bytes.size(); ++length) {
        const std::string_view tail = bytes.substr(bytes.size() - length);
        if (isContinuationByte(tail.front())) continue;
        return canBeCompleted(tail) ? length : 0;
    }
    return 0;
}

void ConsoleWriter::write(std::string_view bytes) {
    const std::lock_guard lock(mutex_);
    pending_.append(bytes);
    const std::size_t kept = incompleteCharacterTail(pending_);
    const std::wstring text = toUtf16(std::string_view(pending_).substr(0, pending_.size() - kept));
    pending_.erase(0, pending_.size() - kept);
    if (!text.empty()) sink_(text);
}

void ConsoleWriter::finish() {
    const std::lock_guard lock(mutex_);
    const std::wstring text = toUtf16(pending_);
    pending_.clear();
    if (!text.empty()) sink_(text);
}

}  // namespace photocap::platform
