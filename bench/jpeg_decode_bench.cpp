// JPEG decode into the canvas, in megapixels per second, on 12-megapixel photo-like pictures made
// in code. Beside photocap's decode: libjpeg-turbo alone (raw component rows, no conversion) and
// libjpeg-turbo converting to RGBX itself, to show what the exact colour conversion costs.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <vector>

#include <jpeglib.h>

#include "imaging/jpeg/jpeg_decoder.hpp"

namespace {

// Compares three ways of decoding the same JPEG files, whose pixels are computed row by row and
// compressed in memory. Each benchmark takes a variant index from 0 to 3 and fetches that
// variant's file before its timed loop, so the encoding, done once per variant and then cached,
// stays out of the timings. Every iteration decodes the whole file from its header on. After the
// loop a shared step adds the rate, file size, peak memory and label.
constexpr std::uint32_t photoWidth = 4000, photoHeight = 3000;

// Scrambles the bits with unsigned arithmetic that wraps at 32 bits. The result depends only on
// the input, so the grain and the files repeat from run to run.
std::uint32_t mix(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

// Sky, sun, hills, a textured foreground and sensor grain: it compresses like a photograph.
void photoRow(std::uint32_t y, std::vector<std::uint8_t>& row) {
    const double fy = static_cast<double>(y) / photoHeight;
    for (std::uint32_t x = 0; x < photoWidth; ++x) {
        const double fx = static_cast<double>(x) / photoWidth;
        double r, g, b;
        // The horizon stays between 0.43 and 0.67 of the height, since the two waves add at most
        // 0.12 either way.
        const double hill = 0.55 + 0.08 * std::sin(fx * 9.0) + 0.04 * std::sin(fx * 23.0 + 1.0);
        if (fy < hill) {
            r = 90 + 80 * fy;
            g = 140 + 60 * fy;
            b = 230 - 40 * fy;
            const double dx = fx - 0.7, dy = fy - 0.2;
            // The comma keeps both assignments under the condition.
            if (dx * dx + dy * dy < 0.004) r = g = 250, b = 210;
        } else {
            const double grass = std::sin(fx * 900.0 + std::sin(fy * 300.0) * 3.0);
            r = 60 + 30 * grass + 40 * fy;
            g = 110 + 40 * grass;
            b = 40 + 20 * grass;
        }
        // The remainder is 0 to 12, so grain runs from -6 to 6. The cast comes before the
        // subtraction, which would otherwise wrap as unsigned.
        const int grain = static_cast<int>(mix(y * photoWidth + x) % 13) - 6;
        // Limits the value before the cast, because converting an out-of-range double is
        // undefined: 250 in the sun plus grain 6 gives 256, stored as 255.
        auto clamp = [](double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
        row[3 * x] = clamp(r + grain);
        row[3 * x + 1] = clamp(g + grain);
        row[3 * x + 2] = clamp(b + grain);
    }
}

struct Variant {
    int lumaH, lumaV;
    bool progressive;
};

std::vector<std::uint8_t> encodePhoto(const Variant& v) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    // Starting from null and zero makes the library allocate the buffer itself, and it must be
    // released with free.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = photoWidth;
    cinfo.image_height = photoHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 92, TRUE);
    // Must follow jpeg_set_defaults, which resets the sampling factors. Chroma keeps 1x1, so luma
    // 2x2 halves chroma both ways.
    cinfo.comp_info[0].h_samp_factor = v.lumaH;
    cinfo.comp_info[0].v_samp_factor = v.lumaV;
    if (v.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(3 * std::size_t{photoWidth});
    JSAMPROW rows[1] = {row.data()};
    for (std::uint32_t y = 0; y < photoHeight; ++y) {
        photoRow(y, row);
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The pointer and size are final only after jpeg_finish_compress.
    std::vector<std::uint8_t> file(out, out + size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return file;
}

const std::vector<std::uint8_t>& photo(int index) {
    static const Variant variants[] = {{2, 2, false}, {2, 1, false}, {1, 1, false}, {2, 2, true}};
    static std::map<int, std::vector<std::uint8_t>> files;
    // An empty entry means not encoded yet. Map references survive later insertions, so callers
    // may keep theirs.
    auto& file = files[index];
    if (file.empty()) file = encodePhoto(variants[index]);
    return file;
}

// The order must match the variants table in photo.
const char* variantName(int index) {
    static const char* names[] = {"4:2:0", "4:2:2", "4:4:4", "4:2:0 progressive"};
    return names[index];
}

void report(benchmark::State& state, int index) {
    const double pixels = double{photoWidth} * photoHeight;
    // The counter is multiplied by the iterations and divided by the time: 12 MP at 100 ms each
    // shows 120.
    state.counters["MP/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MB"] = static_cast<double>(photo(index).size()) / 1e6;
    // This is the peak of the whole process so far, so earlier benchmarks count too.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.SetLabel(variantName(index));
}

void photocapDecode(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    const auto& file = photo(index);
    for (auto _ : state) {
        auto picture = photocap::imaging::decodeJpeg(file);
        if (!picture) {
            state.SkipWithError(picture.error().text.c_str());
            break;
        }
        benchmark::DoNotOptimize(picture);
    }
    report(state, index);
}

// A library decompressor on the photo, its header read; the benchmark sets the options.
void readHeader(jpeg_decompress_struct& c, jpeg_error_mgr& errors, const std::vector<std::uint8_t>& file) {
    c.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&c);
    // The library reads straight from the vector, which must outlive the decompressor.
    jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&c, TRUE);
}

// libjpeg-turbo with the same settings, raw rows only: the decode without any conversion.
void libraryRawOnly(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    const auto& file = photo(index);
    for (auto _ : state) {
        jpeg_decompress_struct c{};
        jpeg_error_mgr errors{};
        readHeader(c, errors, file);
        c.raw_data_out = TRUE;
        c.dct_method = JDCT_ISLOW;
        c.do_block_smoothing = FALSE;
        jpeg_start_decompress(&c);
        JSAMPARRAY planes[3];
        for (int i = 0; i < 3; ++i) {
            // Holds one row of MCUs, reused by each read. In 4:2:0, luma gets 502 * 8 = 4016
            // samples by 16 rows, chroma 2016 by 8.
            planes[i] = (*c.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE,
                                               (c.comp_info[i].width_in_blocks + 2) * DCTSIZE,
                                               static_cast<JDIMENSION>(c.comp_info[i].v_samp_factor * DCTSIZE));
        }
        // Each read advances by whole MCU rows, so 4:2:0 takes 188 reads of 16 lines and ends at
        // 3008, past the height of 3000.
        while (c.output_scanline < c.output_height) {
            jpeg_read_raw_data(&c, planes, static_cast<JDIMENSION>(c.max_v_samp_factor * DCTSIZE));
        }
        jpeg_finish_decompress(&c);
        jpeg_destroy_decompress(&c);
    }
    report(state, index);
}

// libjpeg-turbo's own upsampling and colour conversion into RGBX rows of a full canvas: fast but
// not the exact formulas.
void libraryToRgbx(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    const auto& file = photo(index);
    // Allocated once outside the timing, unlike the picture photocapDecode receives anew in each
    // iteration.
    std::vector<std::uint8_t> canvas(4 * std::size_t{photoWidth} * photoHeight);
    for (auto _ : state) {
        jpeg_decompress_struct c{};
        jpeg_error_mgr errors{};
        readHeader(c, errors, file);
        c.out_color_space = JCS_EXT_RGBA;
        c.dct_method = JDCT_ISLOW;
        // Repeats chroma samples instead of interpolating them.
        c.do_fancy_upsampling = FALSE;
        jpeg_start_decompress(&c);
        while (c.output_scanline < c.output_height) {
            // output_scanline counts the rows already delivered, so it gives the next row's
            // offset, 16000 bytes per row.
            JSAMPROW row = canvas.data() + std::size_t{c.output_scanline} * 4 * photoWidth;
            jpeg_read_scanlines(&c, &row, 1);
        }
        jpeg_finish_decompress(&c);
        jpeg_destroy_decompress(&c);
        benchmark::DoNotOptimize(canvas.data());
    }
    report(state, index);
}

// DenseRange includes both ends, giving four runs, and rates use wall time.
BENCHMARK(photocapDecode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(libraryRawOnly)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(libraryToRgbx)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
