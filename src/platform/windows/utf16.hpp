#pragma once
// Names and texts cross the platform interface as UTF-8; the Windows calls take UTF-16. These two
// conversions are the only place where the two meet. Neither needs windows.h, so both are plain
// functions of their input.

#include <string>
#include <string_view>

namespace photocap::platform {

// UTF-8 to UTF-16; a byte sequence that is not valid UTF-8 becomes U+FFFD, one per bad byte.
std::wstring toUtf16(std::string_view utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::wstring_view utf16);

}  // namespace photocap::platform
