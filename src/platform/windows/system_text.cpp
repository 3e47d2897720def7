#include "platform/system_text.hpp"

#include <windows.h>

#include "platform/windows/utf16.hpp"

namespace photocap::platform {
namespace {

// The system's message in one language, or nothing when it has none in that language.
std::wstring formatMessage(DWORD code, DWORD language) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code,
        language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (length > 0 && buffer) text.assign(buffer, length);
    if (buffer) ::LocalFree(buffer);
    return text;
}

}  // namespace

std::string systemErrorText(int code) {
    const auto error = static_cast<DWORD>(code);
    std::wstring text = formatMessage(error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (text.empty()) text = formatMessage(error, 0);  // the system's own choice of language
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
    if (text.empty()) return "winapi error #" + std::to_string(error);
    return toUtf8(text);
}

}  // namespace photocap::platform
