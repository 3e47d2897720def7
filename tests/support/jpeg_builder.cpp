/*
 * Turns a fixture description into a finished JPEG in memory, then finds and patches pieces of
 * such files. The encoder asks a sample function for values on each component's own grid and hands
 * them to libjpeg as raw planes, so the grid size, sampling factors and component count must agree
 * between the helpers and the encoder. The patching half works on plain bytes: one walk over the
 * markers yields a list of parts, and the lookups search that list for offsets to splice at.
 */
#include "support/jpeg_builder.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include <jpeglib.h>

namespace photocap::testing {
namespace {

// Encoder misuse in a test is a bug in the test: fail loudly.
[[noreturn]] void encoderError(j_common_ptr cinfo) {
    // libjpeg requires error_exit not to return, since the encoder's state is unusable afterwards;
    // aborting satisfies that.
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    std::fprintf(stderr, "jpeg_builder: libjpeg: %s\n", text);
    std::abort();
}

J_COLOR_SPACE encoderColourSpace(JpegColour colour) {
    switch (colour) {
        case JpegColour::grey: return JCS_GRAYSCALE;
        case JpegColour::yCbCr: return JCS_YCbCr;
        case JpegColour::rgb: return JCS_RGB;
        case JpegColour::cmyk: return JCS_CMYK;
        case JpegColour::ycck: return JCS_YCCK;
    }
    return JCS_UNKNOWN;
}

int componentCount(JpegColour colour) {
    switch (colour) {
        case JpegColour::grey: return 1;
        case JpegColour::cmyk:
        case JpegColour::ycck: return 4;
        default: return 3;
    }
}

// Components beyond the end of the list count as 1x1, so {{2, 2}} alone already gives 4:2:0 for
// YCbCr.
std::pair<int, int> samplingOf(const JpegFixture& fixture, int c) {
    if (static_cast<std::size_t>(c) < fixture.sampling.size()) return fixture.sampling[static_cast<std::size_t>(c)];
    return {1, 1};
}

// Unsigned arithmetic wraps modulo 2^32, so the same input gives the same grain on every run.
std::uint32_t hash(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

}  // namespace

std::uint8_t photoLikeSample(int c, std::uint32_t x, std::uint32_t y) {
    // A diagonal gradient, a soft disc, a hard-edged bar and grain, different per component.
    const int cx = static_cast<int>(x) - 40, cy = static_cast<int>(y) - 30;
    // The gradient stays within 40 to 199 before the other effects; the final clamp catches what
    // they push outside 0 to 255.
    int v = 40 + static_cast<int>((x * (3 + c) + y * (5 - c)) % 160);
    // The disc has radius 30 around (40, 30) and fades with the component number: +60, +40, +20,
    // and nothing for component 3.
    if (cx * cx + cy * cy < 900) v += 60 - 20 * c;
    // Inverts an 11-sample-wide bar every 77 columns, moved 11 columns left per component: it
    // starts at x = 0 for component 0 and at x = 66 for component 1. At (0, 0) of component 0 the
    // gradient's 40 becomes 215, and grain of -8 to 8 leaves 207 to 223.
    if ((x / 11 + c) % 7 == 0) v = 255 - v;
    v += static_cast<int>(hash(x * 7919u + y * 104729u + static_cast<std::uint32_t>(c)) % 17) - 8;
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Rounds up, so a partly covered sample still counts: 33 x 17 with 2x2 luma gives 1x1 chroma a
// grid of (33 + 1) / 2 = 17 by (17 + 1) / 2 = 9. The products are taken in 64 bits to keep them
// from overflowing.
std::pair<std::uint32_t, std::uint32_t> componentGrid(const JpegFixture& fixture, int c) {
    int maxH = 1, maxV = 1;
    for (int i = 0; i < componentCount(fixture.colour); ++i) {
        maxH = std::max(maxH, samplingOf(fixture, i).first);
        maxV = std::max(maxV, samplingOf(fixture, i).second);
    }
    const auto [h, v] = samplingOf(fixture, c);
    const std::uint64_t w = (std::uint64_t{fixture.width} * static_cast<unsigned>(h) + static_cast<unsigned>(maxH) - 1) /
                            static_cast<unsigned>(maxH);
    const std::uint64_t hh = (std::uint64_t{fixture.height} * static_cast<unsigned>(v) + static_cast<unsigned>(maxV) - 1) /
                             static_cast<unsigned>(maxV);
    return {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(hh)};
}

Bytes encodeJpeg(const JpegFixture& fixture) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // The error handler goes in before the create call, which can itself report errors.
    cinfo.err = jpeg_std_error(&errors);
    errors.error_exit = encoderError;
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);

    const int count = componentCount(fixture.colour);
    cinfo.image_width = fixture.width;
    cinfo.image_height = fixture.height;
    cinfo.input_components = count;
    cinfo.in_color_space = encoderColourSpace(fixture.colour);
    // Needs in_color_space set, and resets parameters such as raw_data_in, so the fixture's
    // settings come after it.
    jpeg_set_defaults(&cinfo);
    // The defaults would store RGB input as YCbCr; naming the same space for input and file
    // prevents that. This call also resets identifiers, sampling factors and the JFIF and Adobe
    // flags, so the overrides must follow it.
    jpeg_set_colorspace(&cinfo, encoderColourSpace(fixture.colour));
    jpeg_set_quality(&cinfo, fixture.quality, TRUE);
    cinfo.raw_data_in = TRUE;
    cinfo.arith_code = fixture.arithmetic ? TRUE : FALSE;
    cinfo.restart_interval = fixture.restartInterval;
    if (fixture.jfif) cinfo.write_JFIF_header = *fixture.jfif ? TRUE : FALSE;
    if (fixture.adobe) cinfo.write_Adobe_marker = *fixture.adobe ? TRUE : FALSE;
    for (int c = 0; c < count; ++c) {
        const auto [h, v] = samplingOf(fixture, c);
        cinfo.comp_info[c].h_samp_factor = h;
        cinfo.comp_info[c].v_samp_factor = v;
        if (static_cast<std::size_t>(c) < fixture.ids.size()) cinfo.comp_info[c].component_id = fixture.ids[static_cast<std::size_t>(c)];
    }
    // Declared outside the branch because cinfo keeps a pointer into it until compression
    // finishes.
    std::vector<jpeg_scan_info> perComponent(static_cast<std::size_t>(count));
    if (fixture.scans == JpegScans::progressive) jpeg_simple_progression(&cinfo);
    if (fixture.scans == JpegScans::perComponent) {
        for (int c = 0; c < count; ++c) {
            // One component with coefficients 0 to 63 and no successive approximation: a complete
            // sequential scan.
            perComponent[static_cast<std::size_t>(c)] = jpeg_scan_info{1, {c, 0, 0, 0}, 0, 63, 0, 0};
        }
        cinfo.scan_info = perComponent.data();
        cinfo.num_scans = count;
    }

    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg accepts extra markers only between the start call and the first image data.
    for (const auto& [marker, payload] : fixture.extraSegments) {
        jpeg_write_marker(&cinfo, marker, payload.data(), static_cast<unsigned>(payload.size()));
    }

    // Raw data goes in one iMCU row at a time, each component padded to whole blocks by
    // repeating its last column and row.
    const SampleFunction sample = fixture.sample ? fixture.sample : SampleFunction(photoLikeSample);
    std::vector<std::vector<std::uint8_t>> storage(static_cast<std::size_t>(count));
    std::vector<std::vector<JSAMPROW>> rowPointers(static_cast<std::size_t>(count));
    std::vector<JSAMPARRAY> planes(static_cast<std::size_t>(count));
    std::vector<std::size_t> rowWidth(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        // Rounds the block count up to a multiple of the horizontal factor: 33 luma columns at
        // factor 2 take 5 blocks, made 6, so rows are 48 samples wide.
        const std::size_t blocks = (comp.width_in_blocks + static_cast<unsigned>(comp.h_samp_factor) - 1) /
                                   static_cast<unsigned>(comp.h_samp_factor) * static_cast<unsigned>(comp.h_samp_factor);
        rowWidth[static_cast<std::size_t>(c)] = blocks * DCTSIZE;
        const std::size_t rows = static_cast<std::size_t>(comp.v_samp_factor) * DCTSIZE;
        storage[static_cast<std::size_t>(c)].resize(rowWidth[static_cast<std::size_t>(c)] * rows);
        for (std::size_t r = 0; r < rows; ++r) {
            rowPointers[static_cast<std::size_t>(c)].push_back(storage[static_cast<std::size_t>(c)].data() +
                                                               r * rowWidth[static_cast<std::size_t>(c)]);
        }
        planes[static_cast<std::size_t>(c)] = rowPointers[static_cast<std::size_t>(c)].data();
    }
    const std::uint32_t bandHeight = static_cast<std::uint32_t>(cinfo.max_v_samp_factor * DCTSIZE);
    // Each write advances next_scanline by bandHeight: a height of 17 with vertical factor 2 takes
    // two bands of 16 lines.
    for (std::uint32_t band = 0; cinfo.next_scanline < cinfo.image_height; ++band) {
        for (int c = 0; c < count; ++c) {
            const auto [gridW, gridH] = componentGrid(fixture, c);
            const std::size_t rows = static_cast<std::size_t>(cinfo.comp_info[c].v_samp_factor) * DCTSIZE;
            for (std::size_t r = 0; r < rows; ++r) {
                // In the second band of that example luma asks for rows 16 to 31 and gets row 16
                // each time; chroma asks for 8 to 15 and gets row 8.
                const std::uint32_t y = std::min<std::uint32_t>(static_cast<std::uint32_t>(band * rows + r), gridH - 1);
                std::uint8_t* row = rowPointers[static_cast<std::size_t>(c)][r];
                for (std::size_t x = 0; x < rowWidth[static_cast<std::size_t>(c)]; ++x) {
                    row[x] = sample(c, std::min<std::uint32_t>(static_cast<std::uint32_t>(x), gridW - 1), y);
                }
            }
        }
        jpeg_write_raw_data(&cinfo, planes.data(), bandHeight);
    }
    jpeg_finish_compress(&cinfo);
    // The buffer pointer and size are final only after jpeg_finish_compress. libjpeg allocated the
    // buffer, but destroying the compressor leaves it to the caller to free.
    Bytes file(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return file;
}

Bytes segment(std::uint8_t marker, const Bytes& payload) {
    // The length counts its own two bytes but not the marker, so {'h', 'i'} is stored with length
    // 4, and a payload can have at most 65533 bytes.
    const std::size_t length = payload.size() + 2;
    Bytes bytes{0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// Takes the first two bytes as SOI without checking them, then hops from marker to marker by the
// stored lengths; anything after EOI is ignored.
std::vector<JpegPart> jpegParts(const Bytes& file) {
    std::vector<JpegPart> parts;
    if (file.size() < 2) return parts;
    parts.push_back({0xD8, 0, 2});
    std::size_t pos = 2;
    while (pos + 1 < file.size()) {
        if (file[pos] != 0xFF) throw std::runtime_error("jpegParts: no marker at " + std::to_string(pos));
        const std::uint8_t marker = file[pos + 1];
        if (marker == 0xD9) {
            parts.push_back({marker, pos, 2});
            break;
        }
        if (pos + 3 >= file.size()) throw std::runtime_error("jpegParts: truncated segment");
        const std::size_t size = 2 + (std::size_t{file[pos + 2]} << 8 | file[pos + 3]);
        parts.push_back({marker, pos, size});
        pos += size;
        if (marker == 0xDA) {
            std::size_t end = pos;
            // Entropy-coded data runs until an FF that is followed by neither 00 (a stuffed data
            // byte) nor D0 to D7 (restart markers), so restart intervals stay within one part.
            while (end + 1 < file.size() &&
                   !(file[end] == 0xFF && file[end + 1] != 0x00 && (file[end + 1] < 0xD0 || file[end + 1] > 0xD7))) {
                ++end;
            }
            parts.push_back({0, pos, end - pos});
            pos = end;
        }
    }
    return parts;
}

std::size_t findSegment(const Bytes& file, std::uint8_t marker, int occurrence) {
    for (const JpegPart& part : jpegParts(file)) {
        // The count drops only on a matching marker, so occurrence 0 is the first match and 1 the
        // second. The whole file is walked beforehand, so a malformed one throws even if the
        // segment sits early.
        if (part.marker == marker && occurrence-- == 0) return part.offset;
    }
    throw std::runtime_error("findSegment: no such segment");
}

// Only an exact start matches. An empty entropy part shares its offset with the next marker and is
// returned first.
JpegPart partAt(const Bytes& file, std::size_t offset) {
    for (const JpegPart& part : jpegParts(file)) {
        if (part.offset == offset) return part;
    }
    throw std::runtime_error("partAt: no part at " + std::to_string(offset));
}

// Needs offset + removed to lie within the file. Length fields are left as they are, so resizing a
// segment's payload also means patching its length.
Bytes splice(const Bytes& file, std::size_t offset, std::size_t removed, const Bytes& inserted) {
    Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(offset));
    out.insert(out.end(), inserted.begin(), inserted.end());
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(offset + removed), file.end());
    return out;
}

Bytes firstBytes(const Bytes& file, std::size_t size) {
    return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min(size, file.size())));
}

}  // namespace photocap::testing
