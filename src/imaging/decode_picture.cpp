#include "imaging/decode_picture.hpp"

#include <algorithm>
#include <array>

#include "imaging/jpeg/jpeg_decoder.hpp"
#include "imaging/png_decode/png_decoder.hpp"

namespace photocap::imaging {
namespace {

constexpr std::array<std::uint8_t, 2> jpegSignature{0xFF, 0xD8};
constexpr std::array<std::uint8_t, 8> pngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

template <std::size_t N>
bool startsWith(std::span<const std::uint8_t> file, const std::array<std::uint8_t, N>& signature) {
    return file.size() >= N && std::equal(signature.begin(), signature.end(), file.begin());
}

}  // namespace

Result<Picture> decodePicture(std::span<const std::uint8_t> file) {
    if (startsWith(file, jpegSignature)) return decodeJpeg(file);
    if (startsWith(file, pngSignature)) return decodePng(file);
    return fail("image: unknown format");
}

}  // namespace photocap::imaging
