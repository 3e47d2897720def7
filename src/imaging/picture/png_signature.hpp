#pragma once
// The eight bytes every PNG file starts with: the picture stage recognises PNG by them, the PNG
// decoder checks them and the writer writes them.

#include <array>
#include <cstdint>

namespace photocap::imaging::png {

inline constexpr std::array<std::uint8_t, 8> signature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace photocap::imaging::png
