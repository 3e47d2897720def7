/*
 * Builds the check's output as strings and prints nothing itself. Refusal texts go through one
 * indenting helper, which drops a final line feed so that each caller decides how its line ends.
 * The summary uses the same helper twice: to make the keys it counts equal refusals by, and to
 * line up the further lines of a text under its first.
 */
#include "check/check_report.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace photocap::check {
namespace {

// The text as one block of lines: without its final line feed, the lines after the first
// starting with `indent`.
std::string indented(std::string_view text, std::string_view indent) {
    if (text.ends_with('\n')) text.remove_suffix(1);
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out.push_back(c);
        if (c == '\n') out.append(indent);
    }
    return out;
}

}  // namespace

std::string refusalLine(std::string_view name, std::string_view text) {
    return std::string(name) + ": " + indented(text, "  ");
}

std::string summary(std::size_t photos, const std::vector<std::string>& refusals) {
    // The ready count is an unsigned difference, so there must be no more refusals than photos.
    std::string out = std::to_string(photos) + (photos == 1 ? " photo: " : " photos: ") +
                      std::to_string(photos - refusals.size()) + " ready, " + std::to_string(refusals.size()) +
                      " refused\n";
    std::map<std::string, std::size_t> counts;
    // With an empty indent only a final line feed goes, so texts differing in nothing else count
    // as one.
    for (const auto& text : refusals) ++counts[indented(text, "")];
    std::vector<std::pair<std::string, std::size_t>> byCount(counts.begin(), counts.end());
    // Stable: equal counts keep the map's byte order.
    std::ranges::stable_sort(byCount, [](const auto& a, const auto& b) { return a.second > b.second; });
    // After the sort the first count is the largest and sets the column: counts 12 and 3 give
    // width 2, so "12x " follows two spaces and "3x " three.
    const std::size_t width = byCount.empty() ? 0 : std::to_string(byCount.front().second).size();
    for (const auto& [text, count] : byCount) {
        const std::string number = std::to_string(count);
        const std::string column = std::string(2 + width - number.size(), ' ') + number + "x ";
        out += column + indented(text, std::string(column.size(), ' ')) + "\n";
    }
    return out;
}

std::string stopBeforeAnyPhotoLine(std::string_view text) {
    return "photocap stops before any photo: " + indented(text, "  ");
}

}  // namespace photocap::check
