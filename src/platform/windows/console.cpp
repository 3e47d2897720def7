#include "platform/console.hpp"

#include <cstdlib>
#include <string>
#include <windows.h>

#include "platform/windows/utf16.hpp"

namespace photocap::platform {
namespace {

// A console shows characters, so the UTF-8 bytes become UTF-16 for it; a file or a pipe gets the
// bytes unchanged. Each goes out in one call. A missing handle takes nothing, without complaint.
void writeTo(DWORD which, std::string_view bytes) {
    const HANDLE handle = ::GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        const std::wstring text = toUtf16(bytes);
        DWORD written = 0;
        ::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    DWORD written = 0;
    ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

void printLine(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text).push_back('\n');
    writeTo(STD_OUTPUT_HANDLE, line);
}

void writeError(std::string_view text) { writeTo(STD_ERROR_HANDLE, text); }

// A write to a closed pipe fails with an error code on Windows; no signal is raised.
void ignoreBrokenPipes() {}

// Standard handles are not numbered slots that a newly opened file could take.
void keepStandardStreamsApart() {}

// Ends every thread at once, without the orderly shutdown that would wait on the encoder's idle
// workers; nothing is buffered that could be lost.
void exitProcess(int status) {
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
    std::_Exit(status);
}

}  // namespace photocap::platform
