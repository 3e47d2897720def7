// Times the stages that decide photocap's speed on one photo, each alone: JPEG decoding into the
// canvas (one thread, as in the tool) and PNG encoding of that canvas into memory with the run's
// worker pool. bench/compare sets the whole job against them.
//
//   photocap_stage_times PHOTO [REPEATS]            decode_s, encode_s (medians), sizes
//   photocap_stage_times PHOTO [REPEATS] --limit    also deflate_cpu_s: the CPU time of libdeflate at
//                                                   level 6 on the whole filtered stream, in one piece
//   photocap_stage_times PHOTO [REPEATS] --pieces   the choice of piece size: for each size, the CPU
//                                                   time and size of all pieces and the wall time
//                                                   they would take on 2, 4 and 15 workers

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

#include "imaging/decode_picture.hpp"
#include "imaging/picture/image_to_rgba.hpp"
#include "imaging/png_encode/filtered_stream.hpp"
#include "imaging/png_encode/piece_deflate.hpp"
#include "imaging/png_encode/png_writer.hpp"
#include "imaging/png_encode/colour_type_and_alpha.hpp"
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

// CPU time of the calling thread: what one core spends, whatever else the machine runs.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<std::uint8_t> filteredStream(const imaging::Canvas& canvas) {
    const imaging::StreamLayout layout{canvas.width(), canvas.height(),
                                       imaging::allOpaque(canvas.bytes()) ? imaging::PngColourType::truecolour
                                                                          : imaging::PngColourType::truecolourAlpha};
    std::vector<std::uint8_t> stream(layout.totalBytes());
    imaging::StreamFilterer filterer;
    filterer.fill(canvas, layout, 0, layout.height - 1, 0, stream.size(), std::nullopt, stream.data());
    return stream;
}

// The least CPU time in which the filtered stream can be deflated at level 6 by libdeflate.
void printDeflateLimit(const std::vector<std::uint8_t>& stream, int repeats) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(compressor, stream.size()));
    std::vector<double> times;
    std::size_t size = 0;
    for (int i = 0; i < std::max(1, repeats / 2); ++i) {
        const double start = threadSeconds();
        size = libdeflate_deflate_compress(compressor, stream.data(), stream.size(), out.data(), out.size());
        times.push_back(threadSeconds() - start);
    }
    libdeflate_free_compressor(compressor);
    std::printf("deflate_cpu_s %.4f\none_stream_bytes %zu\n", median(times), size);
}

// Pieces taken in order by whichever of `workers` is free first: the wall time they would take.
double makespan(const std::vector<double>& pieceTimes, unsigned workers) {
    std::priority_queue<double, std::vector<double>, std::greater<>> free;
    for (unsigned i = 0; i < workers; ++i) free.push(0.0);
    double end = 0;
    for (double t : pieceTimes) {
        const double start = free.top();
        free.pop();
        free.push(start + t);
        end = std::max(end, start + t);
    }
    return end;
}

void printPieceSizes(const std::vector<std::uint8_t>& stream) {
    std::printf("%9s %8s %10s %10s %12s %9s %9s %9s\n", "piece KiB", "pieces", "cpu s", "join s", "bytes", "wall@2",
                "wall@4", "wall@15");
    for (std::size_t kib : {256, 512, 1024, 2048, 4096}) {
        const std::size_t piece = kib * 1024;
        imaging::PieceCompressor compressor;
        imaging::ByteBuffer out;
        std::vector<std::uint8_t> input(piece);
        std::vector<double> times;
        std::size_t total = 0;
        double join = 0;
        for (std::size_t begin = 0; begin < stream.size(); begin += piece) {
            const std::size_t size = std::min(piece, stream.size() - begin);
            std::memcpy(input.data(), stream.data() + begin, size);
            // The same piece as if it were the last: compressed alone, not made joinable.
            const double alone = threadSeconds();
            if (!compressor.compress({input.data(), size}, true, out)) std::exit(1);
            join -= threadSeconds() - alone;
            const double start = threadSeconds();
            auto compressed = compressor.compress({input.data(), size}, begin + size == stream.size(), out);
            (void)libdeflate_adler32(1, stream.data() + begin, size);
            times.push_back(threadSeconds() - start);
            if (!compressed) std::exit(1);
            total += *compressed;
        }
        double cpu = 0;
        for (double t : times) cpu += t;
        join += cpu;
        std::printf("%9zu %8zu %10.3f %10.3f %12zu %9.3f %9.3f %9.3f\n", kib, times.size(), cpu, join, total,
                    makespan(times, 2), makespan(times, 4), makespan(times, 15));
    }
    std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(stream.size())));
    uLongf length = static_cast<uLongf>(out.size());
    const double start = threadSeconds();
    compress2(out.data(), &length, stream.data(), static_cast<uLong>(stream.size()), 6);
    std::printf("zlib level 6, one stream: %.3f s cpu, %lu bytes\n", threadSeconds() - start,
                static_cast<unsigned long>(length));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: photocap_stage_times PHOTO [REPEATS] [--limit|--pieces]\n");
        return 2;
    }
    int repeats = 5;
    bool limit = false, pieces = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--limit") {
            limit = true;
        } else if (arg == "--pieces") {
            pieces = true;
        } else {
            repeats = std::max(1, std::atoi(argv[i]));
        }
    }
    auto file = platform::InputFile::open(argv[1]);
    if (!file) return std::fprintf(stderr, "%s\n", file.error().text.c_str()), 1;
    const auto bytes = file->readToEnd();
    if (!bytes) return std::fprintf(stderr, "%s\n", bytes.error().text.c_str()), 1;

    imaging::PngWriter writer(platform::availableCores());
    std::vector<double> decodeTimes, decodeCpu, encodeTimes;
    std::size_t pngSize = 0;
    imaging::Canvas canvas;
    for (int i = 0; i < repeats; ++i) {
        auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadSeconds();
        auto picture = imaging::decodePicture(*bytes);
        if (!picture) return std::fprintf(stderr, "%s\n", picture.error().text.c_str()), 1;
        canvas = imaging::imageToRGBA(std::move(*picture));
        decodeTimes.push_back(secondsSince(start));
        decodeCpu.push_back(threadSeconds() - cpuStart);

        MemorySink sink;
        start = std::chrono::steady_clock::now();
        if (auto written = writer.write(canvas, sink); !written) {
            return std::fprintf(stderr, "%s\n", written.error().text.c_str()), 1;
        }
        encodeTimes.push_back(secondsSince(start));
        pngSize = sink.size();
    }
    const double megapixels = static_cast<double>(canvas.width()) * canvas.height() / 1e6;
    std::printf("decode_s %.4f\ndecode_cpu_s %.4f\nencode_s %.4f\nmegapixels %.2f\ncores %u\npng_bytes %zu\n",
                median(decodeTimes), median(decodeCpu), median(encodeTimes), megapixels, platform::availableCores(),
                pngSize);
    if (limit || pieces) {
        const auto stream = filteredStream(canvas);
        if (limit) printDeflateLimit(stream, repeats);
        if (pieces) printPieceSizes(stream);
    }
    return 0;
}
