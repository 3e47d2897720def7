#include "imaging/jpeg/decode_limits.hpp"

#include <algorithm>
#include <string>

#include "imaging/picture/canvas.hpp"

namespace photocap::imaging::jpeg {
namespace {

std::uint64_t divideRoundingUp(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

std::string sizeText(const Frame& frame) {
    return std::to_string(frame.width) + "x" + std::to_string(frame.height);
}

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
        total += divideRoundingUp(across, c.h) * c.h * divideRoundingUp(down, c.v) * c.v * 128;
    }
    return total;
}

std::string sideLimitText(const Frame& frame) {
    return "image: JPEG of " + sizeText(frame) + " pixels has a side longer than the limit of " +
           std::to_string(maxJpegSide) + " pixels";
}

std::string coefficientLimitText(const Frame& frame) {
    return "image: JPEG of " + sizeText(frame) + " pixels needs " + std::to_string(coefficientBytes(frame)) +
           " bytes of coefficient buffers, more than the limit of " + std::to_string(maxCoefficientBytes) +
           " bytes";
}

std::string outOfMemoryText(const Frame& frame) {
    return "image: not enough memory to decode the JPEG of " + sizeText(frame) + " pixels";
}

Result<> checkDecodeLimits(const MarkerWalk& walk) {
    const Frame& frame = walk.frame;
    if (auto fits = checkPictureSize(frame.width, frame.height); !fits) return fits;
    if (frame.width > maxJpegSide || frame.height > maxJpegSide) return fail(sideLimitText(frame));
    if (walk.wholeImageCoefficients && coefficientBytes(frame) > maxCoefficientBytes) {
        return fail(coefficientLimitText(frame));
    }
    return {};
}

}  // namespace photocap::imaging::jpeg
