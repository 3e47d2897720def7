/*
 * Picks a decoder from the file's leading bytes alone, JPEG tested before PNG, and hands back that
 * decoder's result or error; both entry points test the same signatures, so they recognise the
 * same formats.
 */
#include "imaging/decode_picture.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "imaging/jpeg/jpeg_decoder.hpp"
#include "imaging/picture/picture_errors.hpp"
#include "imaging/picture/png_signature.hpp"
#include "imaging/png_decode/png_decoder.hpp"

namespace photocap::imaging {
namespace {

constexpr std::array<std::uint8_t, 2> jpegSignature{0xFF, 0xD8};

template <std::size_t N>
bool startsWith(std::span<const std::uint8_t> file, const std::array<std::uint8_t, N>& signature) {
    // The size test must come first: std::equal reads N bytes from the file, so a 1-byte file has
    // to fail against the 2-byte JPEG signature before it runs.
    return file.size() >= N && std::equal(signature.begin(), signature.end(), file.begin());
}

}  // namespace

Result<Picture> decodePicture(std::span<const std::uint8_t> file, DecodeProgress* progress, Canvas reused) {
    if (startsWith(file, jpegSignature)) return decodeJpeg(file, progress, std::move(reused));
    reused = Canvas();
    if (startsWith(file, png::signature)) return decodePng(file);
    return pictureFailure(PictureError::unknownFormat);
}

Result<std::pair<std::uint32_t, std::uint32_t>> decodePictureRows(
    std::span<const std::uint8_t> file, const std::function<void(std::uint64_t)>& beforeDecoding) {
    if (startsWith(file, jpegSignature)) return decodeJpegRows(file, beforeDecoding);
    if (startsWith(file, png::signature)) {
        // Calling an empty std::function throws, hence the test.
        if (beforeDecoding) beforeDecoding(UINT64_MAX);
        auto picture = decodePng(file);
        // The error is wrapped anew because the two Result types hold different values.
        if (!picture) return std::unexpected(picture.error());
        return dimensionsOf(*picture);
    }
    return pictureFailure(PictureError::unknownFormat);
}

}  // namespace photocap::imaging
