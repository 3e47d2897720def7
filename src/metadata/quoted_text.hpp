#pragma once
// The quoted form of a text used inside failure texts: between double quotes, with backslash
// escapes for everything that would not show as itself.

#include <string>
#include <string_view>

namespace photocap::metadata {

// A double quote and a backslash get a backslash in front; \a \b \t \n \v \f \r for the control
// bytes 0x07 to 0x0D; \xHH for the other bytes below 0x20 and for every byte that is not part of
// valid UTF-8; \uHHHH (\UHHHHHHHH above U+FFFF) for 0x7F and every other character that is not
// printable (printable_characters.hpp); all else unchanged. Hexadecimal digits are lower-case.
std::string quotedText(std::string_view text);

}  // namespace photocap::metadata
