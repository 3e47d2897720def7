// Times the two stages that decide photocap's speed, each alone, on one photo: JPEG decoding into
// the canvas and PNG encoding of that canvas into memory with the run's worker pool. bench/compare
// sets the whole job against their sum.
//
//   photocap_stage_times PHOTO [REPEATS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "imaging/decode_picture.hpp"
#include "imaging/picture/image_to_rgba.hpp"
#include "imaging/png_encode/png_writer.hpp"
#include "platform/cores.hpp"
#include "platform/files.hpp"

namespace {

using namespace photocap;

class MemorySink final : public ByteSink {
public:
    Result<> write(std::span<const std::uint8_t> bytes) override {
        size_ += bytes.size();
        return {};
    }
    std::size_t size() const { return size_; }

private:
    std::size_t size_ = 0;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: photocap_stage_times PHOTO [REPEATS]\n");
        return 2;
    }
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    auto file = platform::InputFile::open(argv[1]);
    if (!file) return std::fprintf(stderr, "%s\n", file.error().text.c_str()), 1;
    const auto bytes = file->readToEnd();
    if (!bytes) return std::fprintf(stderr, "%s\n", bytes.error().text.c_str()), 1;

    imaging::PngWriter writer(platform::availableCores());
    std::vector<double> decodeTimes, encodeTimes;
    std::size_t pngSize = 0;
    imaging::Canvas canvas;
    for (int i = 0; i < repeats; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto picture = imaging::decodePicture(*bytes);
        if (!picture) return std::fprintf(stderr, "%s\n", picture.error().text.c_str()), 1;
        canvas = imaging::imageToRGBA(std::move(*picture));
        decodeTimes.push_back(secondsSince(start));

        MemorySink sink;
        start = std::chrono::steady_clock::now();
        if (auto written = writer.write(canvas, sink); !written) {
            return std::fprintf(stderr, "%s\n", written.error().text.c_str()), 1;
        }
        encodeTimes.push_back(secondsSince(start));
        pngSize = sink.size();
    }
    const double megapixels = static_cast<double>(canvas.width()) * canvas.height() / 1e6;
    std::printf("decode_s %.4f\nencode_s %.4f\nmegapixels %.2f\ncores %u\npng_bytes %zu\n",
                median(decodeTimes), median(encodeTimes), megapixels, platform::availableCores(), pngSize);
    return 0;
}
