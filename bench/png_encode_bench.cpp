// PNG writer kernels and the whole encode of a 12 MP photo-like canvas: the filter choice of one
// row, deflate of one joinable piece at several sizes, the writer at 1, 2, 4 and all threads, and for comparison
// the sequential encoder it replaces (the same filtering, then one zlib stream).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/png_encode/piece_deflate.hpp"
#include "imaging/png_encode/filtered_stream.hpp"
#include "imaging/png_encode/png_writer.hpp"
#include "imaging/png_encode/row_filter.hpp"
#include "platform/cores.hpp"

namespace photocap::imaging {
namespace {

constexpr std::uint32_t photoWidth = 4032;
constexpr std::uint32_t photoHeight = 3024;

// Smooth gradients, two shapes with hard edges and a sensor-like grain of a few levels: neither
// flat nor noise, and close to the deflate speed and ratio of camera photos.
Canvas makePhotoLike(std::uint32_t width, std::uint32_t height) {
    Canvas canvas = Canvas::allocateChecked(width, height);
    std::uint32_t state = 2654435761u;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const auto clip = [](double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* p = canvas.row(y);
        const double fy = static_cast<double>(y) / height;
        for (std::uint32_t x = 0; x < width; ++x, p += 4) {
            const double fx = static_cast<double>(x) / width;
            double r = 90 + 100 * fy + 30 * std::sin(fx * 7 + fy * 3);
            double g = 130 + 60 * std::cos(fx * 5 - fy * 4) - 40 * fy;
            double b = 200 - 150 * fy + 20 * std::sin(fx * 13);
            const double dx = fx - 0.6, dy = fy - 0.55;
            if (dx * dx + dy * dy < 0.04) {
                r = 220 - 2000 * (dx * dx + dy * dy);
                g = 120 + 300 * dx;
                b = 40;
            }
            if (fx > 0.1 && fx < 0.3 && fy > 0.5 && fy < 0.9) {
                r = 60 + 40 * ((x / 37 + y / 23) % 3);
                g = 70;
                b = 80 + 30 * fy;
            }
            const std::uint32_t n = next();
            const int grain = static_cast<int>(n % 7) - 3;
            p[0] = clip(r + grain);
            p[1] = clip(g + grain + static_cast<int>((n >> 8) % 3) - 1);
            p[2] = clip(b + grain + static_cast<int>((n >> 12) % 3) - 1);
            p[3] = 255;
        }
    }
    return canvas;
}

const Canvas& photo() {
    static const Canvas canvas = makePhotoLike(photoWidth, photoHeight);
    return canvas;
}

class CountingSink : public ByteSink {
public:
    Result<> write(std::span<const std::uint8_t> bytes) override {
        written += bytes.size();
        return {};
    }
    std::size_t written = 0;
};

double peakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void setPhotoCounters(benchmark::State& state, std::size_t fileBytes) {
    const double pixels = double{photoWidth} * photoHeight;
    state.counters["MP/s"] = benchmark::Counter(pixels / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(3 * pixels / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
    state.counters["peak_MiB"] = peakMemoryMiB();
}

StreamLayout photoLayout() { return {photoWidth, photoHeight, PngColourType::truecolour}; }

// The filtered stream of the whole photo, as the parallel encoder would make it band by band.
const std::vector<std::uint8_t>& filteredPhoto() {
    static const std::vector<std::uint8_t> stream = [] {
        const StreamLayout layout = photoLayout();
        std::vector<std::uint8_t> bytes(layout.totalBytes());
        StreamFilterer filterer;
        filterer.fill(photo(), layout, 0, photoHeight - 1, 0, bytes.size(), std::nullopt, bytes.data());
        return bytes;
    }();
    return stream;
}

void BM_FilterChoicePerRow(benchmark::State& state) {
    const unsigned bpp = static_cast<unsigned>(state.range(0));
    const std::size_t rowBytes = std::size_t{bpp} * photoWidth;
    // Two neighbouring raw rows of the photo, with the zero bytes left of their start.
    std::vector<std::uint8_t> prev(16 + rowBytes, 0), cur(16 + rowBytes, 0);
    for (std::uint32_t x = 0; x < photoWidth; ++x) {
        for (unsigned k = 0; k < bpp; ++k) {
            prev[16 + bpp * x + k] = k < 3 ? photo().row(1500)[4 * x + k] : 200;
            cur[16 + bpp * x + k] = k < 3 ? photo().row(1501)[4 * x + k] : 200;
        }
    }
    std::vector<std::uint8_t> out(rowBytes);
    for (auto _ : state) {
        const FilterType filter = chooseFilter(bpp, cur.data() + 16, prev.data() + 16, rowBytes);
        applyFilter(filter, bpp, cur.data() + 16, prev.data() + 16, rowBytes, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rowBytes));
    state.counters["MP/s"] =
        benchmark::Counter(double{photoWidth} / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FilterChoicePerRow)->Arg(3)->Arg(4);

// One piece of the stream as the writer compresses it, joinable, at the sizes worth choosing
// between: the cost per byte and the ratio as the pieces grow.
void BM_DeflatePiece(benchmark::State& state) {
    const std::size_t piece = static_cast<std::size_t>(state.range(0)) * 1024;
    const auto& stream = filteredPhoto();
    const std::size_t at = stream.size() / 2 - piece / 2;
    std::vector<std::uint8_t> input(piece);
    PieceCompressor compressor;
    ByteBuffer out;
    std::size_t size = 0;
    for (auto _ : state) {
        std::copy(stream.begin() + at, stream.begin() + at + piece, input.begin());
        auto compressed = compressor.compress(input, false, out);
        if (!compressed) state.SkipWithError(compressed.error().text.c_str());
        size = compressed.value_or(0);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * piece));
    state.counters["ratio"] = static_cast<double>(size) / piece;
}
BENCHMARK(BM_DeflatePiece)->ArgName("KiB")->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_SequentialSingleStreamEncode(benchmark::State& state) {
    const StreamLayout layout = photoLayout();
    std::vector<std::uint8_t> stream(layout.totalBytes());
    std::vector<std::uint8_t> compressed(compressBound(static_cast<uLong>(stream.size())));
    std::size_t size = 0;
    for (auto _ : state) {
        StreamFilterer filterer;
        filterer.fill(photo(), layout, 0, photoHeight - 1, 0, stream.size(), std::nullopt, stream.data());
        uLongf length = static_cast<uLongf>(compressed.size());
        compress2(compressed.data(), &length, stream.data(), static_cast<uLong>(stream.size()), 6);
        size = length;
    }
    setPhotoCounters(state, size);
}
BENCHMARK(BM_SequentialSingleStreamEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_PngWriterPhoto(benchmark::State& state) {
    PngWriter writer(static_cast<unsigned>(state.range(0)));
    CountingSink warmUp;  // buffers are allocated and touched once per run, as in the tool
    if (!writer.write(photo(), warmUp)) state.SkipWithError("write failed");
    std::size_t size = 0;
    for (auto _ : state) {
        CountingSink sink;
        if (!writer.write(photo(), sink)) state.SkipWithError("write failed");
        size = sink.written;
    }
    setPhotoCounters(state, size);
}
BENCHMARK(BM_PngWriterPhoto)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(static_cast<int>(platform::availableCores()))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace
}  // namespace photocap::imaging
