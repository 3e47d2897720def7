/*
 * Refuses a JPEG that would cost too much, judging by what the marker walk found.
 * checkDecodeLimits returns the first limit broken, and decodeJpeg calls it before allocating the
 * canvas. The failure functions take their numbers from the frame, so the text is the same
 * wherever they are called.
 */
#include "imaging/jpeg/decode_limits.hpp"

#include <algorithm>
#include <string>

#include "imaging/picture/canvas.hpp"

namespace photocap::imaging::jpeg {
namespace {

// b must not be 0; 17 and 8 give 24 / 8 = 3.
std::uint64_t divideRoundingUp(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

}  // namespace

std::uint64_t coefficientBytes(const Frame& frame) {
    std::uint64_t maxH = 1, maxV = 1;
    for (int i = 0; i < frame.componentCount; ++i) {
        maxH = std::max<std::uint64_t>(maxH, frame.components[i].h);
        maxV = std::max<std::uint64_t>(maxV, frame.components[i].v);
    }
    std::uint64_t total = 0;
    for (int i = 0; i < frame.componentCount; ++i) {
        const FrameComponent& c = frame.components[i];
        // Blocks covering the component, padded to whole MCUs as the library stores them.
        const std::uint64_t across = divideRoundingUp(std::uint64_t{frame.width} * c.h, maxH * 8);
        const std::uint64_t down = divideRoundingUp(std::uint64_t{frame.height} * c.v, maxV * 8);
        // For 17x17 pixels in 4:2:0, luma needs 3x3 blocks, padded to 4x4, and each chroma
        // component 2x2: 24 blocks, 3072 bytes. Sampling factors must be at least 1.
        total += divideRoundingUp(across, c.h) * c.h * divideRoundingUp(down, c.v) * c.v * 128;
    }
    return total;
}

std::unexpected<Error> sideLimitFailure(const Frame& frame) {
    return jpegFailure(JpegError::sideLimit,
                       {std::to_string(frame.width), std::to_string(frame.height), std::to_string(maxJpegSide)});
}

std::unexpected<Error> coefficientLimitFailure(const Frame& frame) {
    return jpegFailure(JpegError::coefficientLimit, {std::to_string(frame.width), std::to_string(frame.height),
                                                     std::to_string(coefficientBytes(frame)),
                                                     std::to_string(maxCoefficientBytes)});
}

std::unexpected<Error> outOfMemoryFailure(const Frame& frame) {
    auto failure = jpegFailure(JpegError::outOfMemory, {std::to_string(frame.width), std::to_string(frame.height)});
    // Overwrites the kind set by jpegFailure, so that callers can tell lack of memory from a bad
    // file.
    failure.error().kind = ErrorKind::outOfMemory;
    return failure;
}

Result<> checkDecodeLimits(const MarkerWalk& walk) {
    const Frame& frame = walk.frame;
    if (auto fits = checkPictureSize(frame.width, frame.height); !fits) return fits;
    if (frame.width > maxJpegSide || frame.height > maxJpegSide) return sideLimitFailure(frame);
    // Pictures that do not keep all coefficients skip this limit, whatever their size.
    if (walk.wholeImageCoefficients && coefficientBytes(frame) > maxCoefficientBytes) {
        return coefficientLimitFailure(frame);
    }
    return {};
}

}  // namespace photocap::imaging::jpeg
