#include "platform/console.hpp"

#include <cstdlib>
#include <string>
#include <windows.h>

#include "platform/windows/console_writer.hpp"

namespace photocap::platform {
namespace {

HANDLE standardHandle(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// One writer for each stream, so that a character split between two writes to one stream is
// joined whatever goes to the other in between.
ConsoleWriter& consoleWriter(DWORD which) {
    const auto sinkFor = [](DWORD stream) {
        return [stream](std::wstring_view text) {
            DWORD written = 0;
            if (const HANDLE handle = standardHandle(stream)) {
                ::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
            }
        };
    };
    static ConsoleWriter output(sinkFor(STD_OUTPUT_HANDLE)), error(sinkFor(STD_ERROR_HANDLE));
    return which == STD_OUTPUT_HANDLE ? output : error;
}

// A console shows characters, so the UTF-8 bytes become UTF-16 for it; a file or a pipe gets the
// bytes unchanged. Each goes out in one call. A missing handle takes nothing, without complaint.
void writeTo(DWORD which, std::string_view bytes) {
    const HANDLE handle = standardHandle(which);
    if (!handle) return;
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        consoleWriter(which).write(bytes);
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

void printText(std::string_view text) { writeTo(STD_OUTPUT_HANDLE, text); }

void writeError(std::string_view text) { writeTo(STD_ERROR_HANDLE, text); }

// A write to a closed pipe fails with an error code on Windows; no signal is raised.
void ignoreBrokenPipes() {}

// Standard handles are not numbered slots that a newly opened file could take.
void keepStandardStreamsApart() {}

// Ends every thread at once, without the orderly shutdown that would wait on the encoder's idle
// workers. All that can still be held is the start of a character that never ended, kept for a
// console: it goes out as what it is, replacement characters.
void exitProcess(int status) {
    consoleWriter(STD_OUTPUT_HANDLE).finish();
    consoleWriter(STD_ERROR_HANDLE).finish();
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
    std::_Exit(status);
}

}  // namespace photocap::platform
