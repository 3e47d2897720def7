#pragma once
// Errors are values: every fallible step returns Result<T>, and the text of an Error is shown
// unchanged in the failure line.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace photocap {

// Running out of memory is told apart from the other failures by its kind, not its text: a step
// that cannot name the picture reports it bare, and the caller that knows the picture words it
// (imaging/picture/picture_errors.hpp).
enum class ErrorKind : std::uint8_t { failure, outOfMemory };

struct Error {
    std::string text;
    ErrorKind kind = ErrorKind::failure;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string text) { return std::unexpected(Error{std::move(text)}); }

// The text of a failed file-system operation: "open ../IMG_0001.JPG: No such file or directory".
inline std::string pathErrorText(std::string_view operation, std::string_view path,
                                 std::string_view systemText) {
    std::string text;
    text.reserve(operation.size() + path.size() + systemText.size() + 3);
    text.append(operation).append(" ").append(path).append(": ").append(systemText);
    return text;
}

// One entry of a module's error table: a code and the text it stands for, whose {} slots take the
// details of one failure in turn.
template <class Code>
struct ErrorText {
    Code code;
    std::string_view text;
};

template <class Code, std::size_t size>
using ErrorTable = std::array<ErrorText<Code>, size>;

// Each module's table lists entry i for code i, from the first code to `last`: texts are found by
// indexing, so every table asserts this once.
template <class Code, std::size_t size>
constexpr bool listsEveryErrorInOrder(const ErrorTable<Code, size>& table, Code last) {
    if (size != static_cast<std::size_t>(last) + 1) return false;
    for (std::size_t i = 0; i < size; ++i) {
        if (static_cast<std::size_t>(table[i].code) != i) return false;
    }
    return true;
}

// An error table's text with its {} slots filled from `details`, in order: the one way the modules'
// tables put a number or a detail into a text.
inline std::string fillSlots(std::string_view format, std::initializer_list<std::string_view> details) {
    std::string text;
    const auto* detail = details.begin();
    std::size_t from = 0;
    for (std::size_t slot = format.find("{}"); slot != std::string_view::npos; slot = format.find("{}", from)) {
        text.append(format.substr(from, slot - from));
        if (detail != details.end()) text.append(*detail++);
        from = slot + 2;
    }
    return text.append(format.substr(from));
}

// The text of `code` in `table`, its slots filled from `details`.
template <class Code, std::size_t size>
std::string errorText(const ErrorTable<Code, size>& table, Code code, std::initializer_list<std::string_view> details) {
    return fillSlots(table[static_cast<std::size_t>(code)].text, details);
}

}  // namespace photocap
