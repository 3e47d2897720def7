#pragma once
// Where a run finds its photos and its font and puts its outputs, from the working folder, and the
// font as the run loads it: the same for every program of the project that looks at a run.

#include <string_view>

#include "error.hpp"
#include "imaging/font/font.hpp"

namespace photocap::batch {

inline constexpr std::string_view inputDirectory = "../";
inline constexpr std::string_view outputDirectory = "../output/";
inline constexpr std::string_view fontFile = "SpaceMono-Bold.ttf";

// The caption font, read whole from `path` and parsed.
Result<imaging::Font> loadFont(std::string_view path);

}  // namespace photocap::batch
