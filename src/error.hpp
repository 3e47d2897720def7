#pragma once
// Errors are values: every fallible step returns Result<T>, and the text of an Error is shown
// unchanged in the failure line.

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace photocap {

struct Error {
    std::string text;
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

}  // namespace photocap
