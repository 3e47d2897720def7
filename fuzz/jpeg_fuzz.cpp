// libFuzzer target: decodeJpeg on arbitrary bytes. Besides the sanitizers it checks that a decoded
// canvas is opaque everywhere, which also catches rows left unwritten (fresh pages are zero).

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

#include "imaging/jpeg/jpeg_decoder.hpp"
#include "imaging/jpeg/marker_walk.hpp"

namespace {

// Large pictures are valid inputs, but decoding one costs seconds under the sanitizers; the
// limits are covered by the unit tests, so the fuzzer spends its time on the parsing instead.
constexpr std::uint64_t maxFuzzedPixels = std::uint64_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const auto walk = photocap::imaging::jpeg::walkMarkers(file);
    if (std::uint64_t{walk.frame.width} * walk.frame.height > maxFuzzedPixels) return 0;

    auto picture = photocap::imaging::decodeJpeg(file);
    if (!picture) return 0;
    const auto* canvas = std::get_if<photocap::imaging::Canvas>(&*picture);
    if (canvas == nullptr) __builtin_trap();
    const std::uint8_t* samples = canvas->data();
    for (std::size_t i = 3; i < canvas->sizeBytes(); i += 4) {
        if (samples[i] != 255) __builtin_trap();
    }
    return 0;
}
