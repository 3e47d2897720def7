// Real camera photos and damaged copies of them, each run through the binary on its own: every run
// ends with status 0 or 1, never a signal; a failed run prints exactly one failure line; a finished
// run leaves a valid PNG whose pixels are the photo's own, decoded independently, or the caption
// colour composited over them.

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include <jpeglib.h>
#include <spng.h>

#include "support/run_tool.hpp"
#include "support/test_data.hpp"

namespace photocap::testing {
namespace {
namespace fs = std::filesystem;


// Returns the folder's ".jpg" files; the match is case-sensitive, so "A.JPG" is passed over. A
// missing folder gives an empty list instead of an exception from the directory iterator, so the
// caller can run its own check for the data afterwards.
std::vector<fs::path> corpusPhotos() {
    std::vector<fs::path> photos;
    if (!fs::is_directory(corpusFolder())) return photos;
    for (const auto& entry : fs::directory_iterator(corpusFolder())) {
        if (entry.path().extension() == ".jpg") photos.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting makes runs visit the photos in the same
    // order.
    std::sort(photos.begin(), photos.end());
    return photos;
}

// One failure line: a timestamp, a text (which may hold inner line feeds) and a final line feed.
void expectOneFailureLine(const std::string& err, const std::string& what) {
    EXPECT_TRUE(startsWithTimestamp(err)) << what << ": " << err;
    // Index 0 was checked above, so the search starts at 1. A timestamp right after an inner line
    // feed would mean a second failure line, while other text there is allowed.
    for (std::size_t i = 1; i < err.size(); ++i) {
        if (err[i - 1] == '\n') {
            EXPECT_FALSE(startsWithTimestamp(std::string_view(err).substr(i))) << what << ": " << err;
        }
    }
    EXPECT_TRUE(err.ends_with('\n')) << what;
}

// Rows from top to bottom without padding, four bytes a pixel: pixel (x, y) starts at 4 * (y *
// width + x).
struct Rgba {
    std::vector<std::uint8_t> samples;
    std::uint32_t width = 0, height = 0;
};

// An independent decode: libjpeg-turbo hands out the stored YCbCr (or grey) samples, chroma
// replicated, and the JFIF fixed-point formula turns them into RGB here.
struct JpegError {
    // Has to stay the first member: libjpeg passes the handler a pointer to this part alone, and
    // the handler casts it back to the whole JpegError to reach the jump buffer.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

std::optional<Rgba> referenceDecode(const std::vector<std::uint8_t>& file) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    // An error_exit handler must not return to libjpeg, and the default one ends the process.
    // Jumping out turns a decoding error into an empty result.
    err.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
    Rgba out;
    // Returns 0 when first called and 1 when the handler jumps back. It has to precede the libjpeg
    // calls below, since a jump needs a filled buffer.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return std::nullopt;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.num_components != 3 && cinfo.num_components != 1) {
        jpeg_destroy_decompress(&cinfo);
        return std::nullopt;
    }
    // Output in the stored colour space switches off libjpeg's own conversion. These settings
    // belong between jpeg_read_header, which fills in defaults, and jpeg_start_decompress, which
    // acts on them.
    cinfo.out_color_space = cinfo.jpeg_color_space;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.do_block_smoothing = FALSE;
    jpeg_start_decompress(&cinfo);
    out.width = cinfo.output_width;
    out.height = cinfo.output_height;
    out.samples.resize(std::size_t{out.width} * out.height * 4);
    std::vector<std::uint8_t> row(std::size_t{out.width} * cinfo.output_components);
    auto clamp = [](int v) { return static_cast<std::uint8_t>(std::min(255, std::max(0, v))); };
    while (cinfo.output_scanline < cinfo.output_height) {
        // Computed before the read, because jpeg_read_scanlines advances output_scanline.
        std::uint8_t* dst = out.samples.data() + std::size_t{cinfo.output_scanline} * out.width * 4;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        for (std::uint32_t x = 0; x < out.width; ++x) {
            if (cinfo.output_components == 1) {
                dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = row[x];
            } else {
                int y = row[3 * x], cb = row[3 * x + 1] - 128, cr = row[3 * x + 2] - 128;
                // Fixed point with 16 fraction bits. The factor is 65536 + 257, so y = 255 gives
                // 16777215, just under 256 << 16. With y = 100 and cr = 50, red is (6579300 +
                // 4594050) >> 16 = 170; with y = 255 it would be 326, which clamp brings down to
                // 255.
                int y1 = 65793 * y;
                dst[4 * x] = clamp((y1 + 91881 * cr) >> 16);
                dst[4 * x + 1] = clamp((y1 - 22554 * cb - 46802 * cr) >> 16);
                dst[4 * x + 2] = clamp((y1 + 116130 * cb) >> 16);
            }
            dst[4 * x + 3] = 255;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// Decodes to the same RGBA layout as referenceDecode, whatever colour type is stored. The stored
// type goes to colourType once the header and image size have been read; before that the caller's
// value stays untouched.
std::optional<Rgba> decodePngFile(const std::vector<std::uint8_t>& file, int* colourType) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    spng_ihdr ihdr{};
    Rgba out;
    size_t size = 0;
    bool ok = spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
    if (ok) {
        out.width = ihdr.width;
        out.height = ihdr.height;
        *colourType = ihdr.color_type;
        out.samples.resize(size);
        ok = spng_decode_image(ctx, out.samples.data(), size, SPNG_FMT_RGBA8, 0) == 0;
    }
    spng_ctx_free(ctx);
    if (!ok) return std::nullopt;
    return out;
}

// Whether `shown` is `photo` with the orange caption colour composited over it at some coverage.
bool isCaptionOver(const std::uint8_t* photo, const std::uint8_t* shown) {
    // The colour's channels widened to 16 bits, 200 becoming 51400, with full alpha.
    static const std::uint32_t source[4] = {200 * 257, 100 * 257, 0, 65535};
    // Tries each 8-bit coverage; all four channels must agree on the same one. Coverage 0 gives
    // back the photo's pixel, so untouched pixels pass too. At m = 128 a photo red of 100 becomes
    // (100 * 8388223 + 51400 * 32896) / 65535 / 256 = 150. The sum peaks at 65535 * 65535, which
    // still fits in 32 bits.
    for (std::uint32_t m = 0; m <= 255; ++m) {
        const std::uint32_t big = 257 * m, rest = 257 * (65535 - big);
        bool all = true;
        for (int c = 0; c < 4 && all; ++c) {
            const std::uint32_t v = (photo[c] * rest + source[c] * big) / 65535 / 256;
            all = v == shown[c];
        }
        if (all) return true;
    }
    return false;
}

TEST(Corpus, EveryPhotoGivesAReportAndPngOrOneFailureLine) {
    const auto photos = corpusPhotos();
    PHOTOCAP_NEED_TEST_DATA(corpusFolder());
    ASSERT_FALSE(photos.empty());
    int exported = 0;
    for (const auto& photo : photos) {
        const std::string name = photo.filename().string();
        PhotoTree tree;
        fs::copy_file(photo, tree.root() / name);
        const RunResult result = tree.run();
        ASSERT_EQ(result.signal, 0) << name;
        ASSERT_TRUE(result.status == 0 || result.status == 1) << name;
        if (result.status == 1) {
            expectOneFailureLine(result.err, name);
            continue;
        }
        ++exported;
        EXPECT_EQ(result.err, "") << name;
        EXPECT_TRUE(result.out.starts_with("--------" + name + "--------\n")) << name;
        EXPECT_TRUE(result.out.ends_with("\nExporting...\n")) << name;

        const auto png = tree.readOutput(name);
        const std::string check = "pngcheck -q " + (tree.output() / name).string() + " >/dev/null 2>&1";
        // The extra check runs just where pngcheck is installed; the decode below is made either
        // way.
        if (std::system("command -v pngcheck >/dev/null") == 0) {
            EXPECT_EQ(std::system(check.c_str()), 0) << name << " is refused by pngcheck";
        }
        int colourType = -1;
        const auto written = decodePngFile(png, &colourType);
        const auto reference = referenceDecode(readFile(photo));
        ASSERT_TRUE(written.has_value()) << name;
        EXPECT_EQ(colourType, 2) << name << ": a JPEG's canvas is opaque";
        if (!reference) continue;  // CMYK and the like: covered by the decoder's own tests
        // The sizes must agree before the loop, which indexes both sample buffers by the written
        // picture's length.
        ASSERT_EQ(written->width, reference->width) << name;
        ASSERT_EQ(written->height, reference->height) << name;
        // Counted rather than expected one by one, so a wrong picture gives one message instead of
        // one per pixel.
        std::size_t mismatches = 0;
        for (std::size_t i = 0; i < written->samples.size(); i += 4) {
            if (!isCaptionOver(&reference->samples[i], &written->samples[i])) ++mismatches;
        }
        EXPECT_EQ(mismatches, 0u) << name << ": pixels neither the photo's nor caption over it";
    }
    // Failed runs are accepted above, so without this a tool that refused every photo would pass.
    EXPECT_GT(exported, 0);
}

// Works on its own copy and makes one to eight edits, drawn from the caller's generator.
std::vector<std::uint8_t> mutate(std::vector<std::uint8_t> bytes, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 8);
    // Erasing can use up a short input, and the modulo below needs a size above zero.
    for (int i = 0; i < edits && !bytes.empty(); ++i) {
        const std::size_t at = random() % bytes.size();
        switch (random() % 4) {
            case 0: bytes[at] = static_cast<std::uint8_t>(random()); break;
            case 1: bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
            // JPEG markers begin with 0xFF, so this can plant a false marker in the data.
            case 2: bytes[at] = 0xFF; break;
            // Moves all later bytes forward by one, so offsets and segment lengths stop matching.
            case 3: bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at)); break;
        }
    }
    return bytes;
}

// A failed ASSERT leaves just this helper; the calling loop goes on to its next input.
void expectCleanEnding(const PhotoTree& tree, const std::string& what) {
    const RunResult result = tree.run();
    ASSERT_EQ(result.signal, 0) << what;
    ASSERT_TRUE(result.status == 0 || result.status == 1) << what << " status " << result.status;
    if (result.status == 1) expectOneFailureLine(result.err, what);
    else EXPECT_EQ(result.err, "") << what;
}

const char* const damagedSources[] = {"Canon_40D.jpg", "Nikon_D70.jpg", "exif-org_fujifilm-dx10.jpg"};

TEST(Corpus, TruncatedPhotosEndCleanly) {
    PHOTOCAP_NEED_TEST_DATA(corpusFolder());
    for (const char* source : damagedSources) {
        const auto bytes = readFile(corpusFolder() / source);
        PhotoTree tree;
        for (int i = 0; i < 64; ++i) {
            // Multiplies before dividing to keep the steps even: 8000 bytes give lengths 0, 125,
            // 250 and so on up to 7875. The empty file is included, the whole one is not.
            const std::size_t length = bytes.size() * static_cast<std::size_t>(i) / 64;
            tree.write("photo.jpg", {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)});
            expectCleanEnding(tree, std::string(source) + " cut to " + std::to_string(length));
        }
    }
}

TEST(Corpus, MutatedPhotosEndCleanly) {
    PHOTOCAP_NEED_TEST_DATA(corpusFolder());
    // A fixed seed with plain modulo draws repeats the same edits on each run. The generator is
    // shared by all iterations, so a single mutation is reproduced by running the loop from the
    // start.
    std::mt19937 random(20261220);
    PhotoTree tree;
    for (int i = 0; i < 1000; ++i) {
        const char* source = damagedSources[i % 3];
        // Starts from the intact photo each time, so damage does not pile up.
        tree.write("photo.jpg", mutate(readFile(corpusFolder() / source), random));
        expectCleanEnding(tree, std::string(source) + " mutation " + std::to_string(i));
    }
}

}  // namespace
}  // namespace photocap::testing
