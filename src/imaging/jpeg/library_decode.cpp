#include "imaging/jpeg/library_decode.hpp"

#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>

#include <jpeglib.h>

#include "imaging/jpeg/decode_limits.hpp"
#include "imaging/jpeg/library_messages.hpp"
#include "imaging/jpeg/row_conversion.hpp"

namespace photocap::imaging::jpeg {
namespace {

static_assert(maxJpegSide == JPEG_MAX_DIMENSION);

// Everything the library touches lives here, trivially destructible: the library's error exit
// jumps back over the frames in between, so nothing there may need a destructor.
struct Session {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    std::jmp_buf jump;
    const LibraryRun* run;
    LibraryVerdict verdict;
    char libraryText[JMSG_LENGTH_MAX];
};

Session& sessionOf(j_common_ptr cinfo) { return *static_cast<Session*>(cinfo->client_data); }

[[noreturn]] void stop(Session& s, LibraryVerdict verdict) {
    s.verdict = verdict;
    if (verdict.outcome == LibraryOutcome::libraryText) {
        (*s.errors.format_message)(reinterpret_cast<j_common_ptr>(&s.cinfo), s.libraryText);
    }
    std::longjmp(s.jump, 1);
}

bool tableHasWideValues(const JHUFF_TBL* table) {
    if (table == nullptr) return false;
    int count = 0;
    for (int len = 1; len <= 16; ++len) count += table->bits[len];
    for (int i = 0; i < count && i < 256; ++i) {
        if ((table->huffval[i] & 0x0F) > 1) return true;
    }
    return false;
}

LibrarySituation situationOf(const Session& s) {
    const jpeg_decompress_struct& c = s.cinfo;
    LibrarySituation situation;
    situation.insideScan = c.input_iMCU_row < c.total_iMCU_rows;
    situation.scanDataEndsAtEof = s.run->lastScanEndsAtEof && c.input_scan_number == s.run->scanCount;
    situation.foundMarker = c.err->msg_parm.i[0];
    situation.acRefinement = c.progressive_mode && c.Ss > 0 && c.Ah > 0;
    if (situation.acRefinement && c.comps_in_scan == 1) {
        situation.refinementTableHasWideValues = tableHasWideValues(c.ac_huff_tbl_ptrs[c.cur_comp_info[0]->ac_tbl_no]);
    }
    return situation;
}

void onError(j_common_ptr cinfo) {
    Session& s = sessionOf(cinfo);
    stop(s, judgeLibraryError(cinfo->err->msg_code));
}

void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace output
    Session& s = sessionOf(cinfo);
    const LibraryVerdict verdict = judgeLibraryWarning(cinfo->err->msg_code, situationOf(s));
    if (verdict.outcome != LibraryOutcome::carryOn) stop(s, verdict);
}

void printNothing(j_common_ptr) {}

J_COLOR_SPACE libraryColourSpace(ColourModel model) {
    switch (model) {
        case ColourModel::grey: return JCS_GRAYSCALE;
        case ColourModel::yCbCr: return JCS_YCbCr;
        case ColourModel::rgb: return JCS_RGB;
        case ColourModel::storedCmyk: return JCS_CMYK;
        case ColourModel::ycck: return JCS_YCCK;
    }
    return JCS_UNKNOWN;
}

// One iMCU row of raw component rows, and where each component's samples are read for a canvas
// pixel: the sample at (x >> xShift, y >> yShift) of the component's own grid.
struct Band {
    JSAMPARRAY rows[4];
    JSAMPARRAY wide[4];                 // a component row replicated to full width
    const std::uint8_t* wideFrom[4];    // the raw row `wide` holds, to reuse it for the next line
    unsigned xShift[4], yShift[4];
    int components;
    JDIMENSION height;                  // canvas rows per iMCU row
};

unsigned shiftFor(int maxFactor, int factor) {
    return static_cast<unsigned>(std::countr_zero(static_cast<unsigned>(maxFactor / factor)));
}

void allocateBand(Session& s, Band& band) {
    jpeg_decompress_struct& c = s.cinfo;
    band.components = c.num_components;
    band.height = static_cast<JDIMENSION>(c.max_v_samp_factor * DCTSIZE);
    for (int i = 0; i < c.num_components; ++i) {
        const jpeg_component_info& comp = c.comp_info[i];
        const JDIMENSION mcus = (comp.width_in_blocks + comp.h_samp_factor - 1) / comp.h_samp_factor;
        const JDIMENSION width = mcus * static_cast<JDIMENSION>(comp.h_samp_factor * DCTSIZE);
        band.rows[i] = (*c.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, width,
                                              static_cast<JDIMENSION>(comp.v_samp_factor * DCTSIZE));
        band.xShift[i] = shiftFor(c.max_h_samp_factor, comp.h_samp_factor);
        band.yShift[i] = shiftFor(c.max_v_samp_factor, comp.v_samp_factor);
        band.wide[i] = band.xShift[i] == 0 ? nullptr
                                           : (*c.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&c),
                                                                    JPOOL_IMAGE, c.output_width, 1);
        band.wideFrom[i] = nullptr;
    }
}

// The row of component i that serves canvas row `line` of the band, at full width.
const std::uint8_t* componentRow(Band& band, int i, JDIMENSION line, std::size_t width) {
    const std::uint8_t* raw = band.rows[i][line >> band.yShift[i]];
    if (band.xShift[i] == 0) return raw;
    if (band.wideFrom[i] != raw) {
        replicateSamples(raw, band.wide[i][0], width, band.xShift[i]);
        band.wideFrom[i] = raw;
    }
    return band.wide[i][0];
}

void convertBand(Band& band, ColourModel model, std::uint8_t* canvas, std::size_t width, JDIMENSION top,
                 JDIMENSION lines) {
    for (JDIMENSION line = 0; line < lines; ++line) {
        const std::uint8_t* in[4] = {};
        for (int i = 0; i < band.components; ++i) in[i] = componentRow(band, i, line, width);
        std::uint8_t* out = canvas + (std::size_t{top} + line) * 4 * width;
        switch (model) {
            case ColourModel::grey: greyRowToRgba(in[0], out, width); break;
            case ColourModel::yCbCr: yCbCrRowToRgba(in[0], in[1], in[2], out, width); break;
            case ColourModel::rgb: rgbRowToRgba(in[0], in[1], in[2], out, width); break;
            case ColourModel::storedCmyk: storedCmykRowToRgba(in[0], in[1], in[2], in[3], out, width); break;
            case ColourModel::ycck: ycckRowToRgba(in[0], in[1], in[2], in[3], out, width); break;
        }
    }
    // A new band brings new raw rows; the replicated ones must not be taken for them.
    for (int i = 0; i < band.components; ++i) band.wideFrom[i] = nullptr;
}

// Returns false when the library stopped; s.verdict then says why. Holds no object with a
// destructor, as the library's error exit lands in the setjmp below.
bool decodeInSession(Session& s) {
    if (setjmp(s.jump) != 0) return false;
    jpeg_decompress_struct& c = s.cinfo;
    jpeg_create_decompress(&c);
    // The walk bounds the coefficient buffers beforehand; this holds the library to it anyway.
    c.mem->max_memory_to_use = static_cast<long>(maxCoefficientBytes + (std::uint64_t{64} << 20));
    jpeg_mem_src(&c, s.run->stream.data(), static_cast<unsigned long>(s.run->stream.size()));
    jpeg_read_header(&c, TRUE);

    c.raw_data_out = TRUE;  // no upsampling, no colour conversion: the row kernels do both exactly
    c.dct_method = JDCT_ISLOW;
    c.do_fancy_upsampling = FALSE;
    c.do_block_smoothing = FALSE;
    c.jpeg_color_space = libraryColourSpace(s.run->model);
    c.out_color_space = c.jpeg_color_space;
    jpeg_start_decompress(&c);

    Band band;
    allocateBand(s, band);
    while (c.output_scanline < c.output_height) {
        const JDIMENSION top = c.output_scanline;
        jpeg_read_raw_data(&c, band.rows, band.height);
        if (s.run->canvas != nullptr) {
            const JDIMENSION lines = c.output_height - top < band.height ? c.output_height - top : band.height;
            convertBand(band, s.run->model, s.run->canvas, c.output_width, top, lines);
            if (s.run->progress != nullptr) {
                s.run->progress->rowsDecoded(s.run->canvas, c.output_width, c.output_height, top + lines);
            }
        }
    }
    jpeg_finish_decompress(&c);
    return true;
}

std::unexpected<Error> failure(const Session& s) {
    const Frame& frame = *s.run->frame;
    switch (s.verdict.outcome) {
        case LibraryOutcome::reason: return jpegFailure(s.verdict.reason);
        case LibraryOutcome::outOfMemory: return outOfMemoryFailure(frame);
        case LibraryOutcome::coefficientLimit: return coefficientLimitFailure(frame);
        case LibraryOutcome::sideLimit: return sideLimitFailure(frame);
        case LibraryOutcome::carryOn:
        case LibraryOutcome::libraryText: break;
    }
    return jpegFailure(JpegError::libraryMessage, {s.libraryText});
}

}  // namespace

Result<> decodeScans(const LibraryRun& run) {
    Session s{};
    s.run = &run;
    s.cinfo.err = jpeg_std_error(&s.errors);
    s.errors.error_exit = onError;
    s.errors.emit_message = onMessage;
    s.errors.output_message = printNothing;
    s.cinfo.client_data = &s;
    const bool decoded = decodeInSession(s);
    jpeg_destroy_decompress(&s.cinfo);
    if (!decoded) return failure(s);
    return {};
}

}  // namespace photocap::imaging::jpeg
