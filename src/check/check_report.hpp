#pragma once
// What photocap-check prints: a line for each refused photo, then the summary.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace photocap::check {

// "NAME: TEXT": the text of photocap's failure line without its timestamp and its final line feed,
// each further line of it indented by two spaces.
std::string refusalLine(std::string_view name, std::string_view text);

// The summary of a run of `photos` photos whose refused ones gave `refusals` (their texts, in any
// order): the counts of photos, ready and refused ones, then each text with how many gave it, most
// frequent first, ties in byte order of the texts. Every line ends with a line feed.
std::string summary(std::size_t photos, const std::vector<std::string>& refusals);

// The one line for a failure photocap stops at before any photo (the listing, the font).
std::string stopBeforeAnyPhotoLine(std::string_view text);

}  // namespace photocap::check
