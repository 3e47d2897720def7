#pragma once
// What photocap lets one JPEG cost before libjpeg-turbo allocates for it: the canvas limit of
// checkPictureSize, the library's largest side, and the coefficient buffers of multi-scan
// pictures.

#include <cstdint>
#include <expected>

#include "error.hpp"
#include "imaging/jpeg/marker_walk.hpp"

namespace photocap::imaging::jpeg {

// A progressive picture, or one whose first scan leaves out a component, keeps every DCT
// coefficient until its last scan: 128 bytes per 8x8 block of each component, 2 to 8 bytes per
// pixel. 1 GiB, the size of the largest canvas, allows a 4:2:0 picture of 2^28 pixels and a
// 4:4:4 one of 179 million.
inline constexpr std::uint64_t maxCoefficientBytes = std::uint64_t{1} << 30;

// libjpeg-turbo decodes no side longer than this (JPEG_MAX_DIMENSION), although the frame header
// can state up to 65535.
inline constexpr std::uint32_t maxJpegSide = 65500;

// The coefficient buffers libjpeg-turbo allocates for the frame when it needs them.
std::uint64_t coefficientBytes(const Frame& frame);

// Fails with the text of the first limit the picture exceeds.
Result<> checkDecodeLimits(const MarkerWalk& walk);

// The failures of the limits, also for the library's own refusals.
std::unexpected<Error> sideLimitFailure(const Frame& frame);
std::unexpected<Error> coefficientLimitFailure(const Frame& frame);
std::unexpected<Error> outOfMemoryFailure(const Frame& frame);

}  // namespace photocap::imaging::jpeg
