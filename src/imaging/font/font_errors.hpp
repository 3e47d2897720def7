#pragma once
// The two kinds of font loading failure. Their texts are what the failure line shows.

#include <string>
#include <string_view>

#include "error.hpp"

namespace photocap::imaging {

inline constexpr std::string_view fontErrorPrefix = "truetype: ";

// The font breaks the TrueType format.
inline std::unexpected<Error> invalidFont(std::string_view detail) {
    std::string text(fontErrorPrefix);
    text.append("invalid TrueType format: ").append(detail);
    return fail(std::move(text));
}

// The font is well formed but uses something this reader does not handle.
inline std::unexpected<Error> unsupportedFont(std::string_view detail) {
    std::string text(fontErrorPrefix);
    text.append("unsupported TrueType feature: ").append(detail);
    return fail(std::move(text));
}

}  // namespace photocap::imaging
