/*
 * Decodes a JPEG with libjpeg into one sample plane per component, by two routes that meet in one
 * conversion. The raw route keeps each plane at its stored size, while the scanline route lets the
 * library replicate chroma and then splits the interleaved rows. Both fill the same plane set,
 * which is turned into a canvas according to the colour model the caller names. Library errors
 * leave by longjmp, so each decoding function calls setjmp before its first library call, and its
 * caller or its own end destroys the decompressor on success and failure alike.
 */
#include "support/jpeg_reference.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "imaging/picture/image_to_rgba.hpp"
#include "imaging/picture/pixel_formulas.hpp"
#include "support/jpeg_reference_models.hpp"

namespace photocap::testing {
namespace {

using imaging::Canvas;

// Declared ahead because the constructor stores the handlers' addresses, while the body of onError
// needs the complete Decoder.
struct Decoder;
void onError(j_common_ptr cinfo);
void onMessage(j_common_ptr cinfo, int level);

// A decompressor whose errors, and the warnings of damaged data, jump back to `jump`.
struct Decoder {
    // The handlers must be in place before jpeg_create_decompress, which can already raise errors;
    // that call clears the struct but keeps `err` and `client_data`.
    Decoder() {
        cinfo.err = jpeg_std_error(&errors);
        errors.error_exit = onError;
        errors.emit_message = onMessage;
        cinfo.client_data = this;
    }
    // A copy would still point at the first object's `errors` and, through `client_data`, at its
    // `jump`.
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
};

// libjpeg requires error_exit not to return. The value 1 makes the matching setjmp come back
// nonzero, which the decoding functions take as failure.
void onError(j_common_ptr cinfo) { std::longjmp(static_cast<Decoder*>(cinfo->client_data)->jump, 1); }
// Negative levels are warnings, after which libjpeg would carry on with made-up samples. The four
// listed codes are raised to errors; other messages are dropped without printing.
void onMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && (cinfo->err->msg_code == JWRN_HIT_MARKER || cinfo->err->msg_code == JWRN_JPEG_EOF ||
                      cinfo->err->msg_code == JWRN_HUFF_BAD_CODE || cinfo->err->msg_code == JWRN_MUST_RESYNC)) {
        onError(cinfo);
    }
}

struct Plane {
    // Size in samples of this component, which for subsampled chroma is smaller than the picture.
    std::uint32_t width = 0, height = 0;
    int h = 1, v = 1;
    std::vector<std::uint8_t> samples;
    std::uint8_t at(std::uint32_t x, std::uint32_t y) const { return samples[std::size_t{y} * width + x]; }
};

struct Planes {
    std::uint32_t width = 0, height = 0;
    // Largest sampling factors over all components. They stay 1 on the scanline route, where each
    // plane has the picture's size.
    int maxH = 1, maxV = 1;
    std::vector<Plane> planes;
    // Component c's sample for pixel (x, y).
    std::uint8_t sample(int c, std::uint32_t x, std::uint32_t y) const {
        const Plane& p = planes[static_cast<std::size_t>(c)];
        // Scales a pixel position down to the plane's grid. With h = 1 and maxH = 2, pixel x = 5
        // reads column 5 * 1 / 2 = 2, the same as x = 4.
        return p.at(static_cast<std::uint32_t>(std::uint64_t{x} * static_cast<unsigned>(p.h) / static_cast<unsigned>(maxH)),
                    static_cast<std::uint32_t>(std::uint64_t{y} * static_cast<unsigned>(p.v) / static_cast<unsigned>(maxV)));
    }
};

bool readPlanes(Decoder& d, const Bytes& file, Planes& out) {
    if (setjmp(d.jump) != 0) return false;
    jpeg_decompress_struct& c = d.cinfo;
    jpeg_create_decompress(&c);
    // The library reads from `file` without copying it, so the bytes must outlive the decoding. An
    // empty file raises an error here and ends in false.
    jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&c, TRUE);
    // Skips upsampling and colour conversion. Options have to be set between reading the header,
    // which resets them to defaults, and starting the decompression.
    c.raw_data_out = TRUE;
    // Smoothing would alter samples of progressive files whose coefficients are incomplete.
    c.do_block_smoothing = FALSE;
    jpeg_start_decompress(&c);
    out.width = c.image_width;
    out.height = c.image_height;
    out.maxH = c.max_h_samp_factor;
    out.maxV = c.max_v_samp_factor;
    std::vector<JSAMPARRAY> bands(static_cast<std::size_t>(c.num_components));
    for (int i = 0; i < c.num_components; ++i) {
        const jpeg_component_info& comp = c.comp_info[i];
        Plane p;
        p.width = comp.downsampled_width;
        p.height = comp.downsampled_height;
        p.h = comp.h_samp_factor;
        p.v = comp.v_samp_factor;
        p.samples.resize(std::size_t{p.width} * p.height);
        out.planes.push_back(std::move(p));
        // The library writes whole blocks, so band rows are wider than the visible samples: 17
        // samples take 3 blocks, and the buffer row is (3 + 4) * 8 = 56 bytes. The image pool owns
        // the memory, so no free is needed here.
        bands[static_cast<std::size_t>(i)] = (*c.mem->alloc_sarray)(
            reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, (comp.width_in_blocks + 4) * DCTSIZE,
            static_cast<JDIMENSION>(comp.v_samp_factor * DCTSIZE));
    }
    for (JDIMENSION band = 0; c.output_scanline < c.output_height; ++band) {
        // Each call delivers one full row of MCUs and advances output_scanline by maxV * 8 lines,
        // so a smaller line count would be refused.
        jpeg_read_raw_data(&c, bands.data(), static_cast<JDIMENSION>(c.max_v_samp_factor * DCTSIZE));
        for (int i = 0; i < c.num_components; ++i) {
            Plane& p = out.planes[static_cast<std::size_t>(i)];
            const JDIMENSION rows = static_cast<JDIMENSION>(p.v * DCTSIZE);
            // Drops the padding rows of the last band. With v = 2 and height 20, band 1 starts at
            // row 16 and keeps only r = 0 to 3.
            for (JDIMENSION r = 0; r < rows && band * rows + r < p.height; ++r) {
                std::copy_n(bands[static_cast<std::size_t>(i)][r], p.width,
                            p.samples.begin() + static_cast<std::ptrdiff_t>(std::size_t{band * rows + r} * p.width));
            }
        }
    }
    jpeg_finish_decompress(&c);
    return true;
}

// Divides luma factors by those of the first chroma plane, so at least two planes must exist. Luma
// 2x2 over chroma 1x1 gives h = 2, v = 2 and r420; on the scanline route all factors are 1, giving
// r444.
ChromaRatio ratioOf(const Planes& p) {
    const int h = p.planes[0].h / p.planes[1].h, v = p.planes[0].v / p.planes[1].v;
    if (h == 1) return v == 1 ? ChromaRatio::r444 : ChromaRatio::r440;
    if (h == 2) return v == 1 ? ChromaRatio::r422 : ChromaRatio::r420;
    return v == 1 ? ChromaRatio::r411 : ChromaRatio::r410;
}

// The planes must match the model: one for grey, three for yCbCr and rgb, four for the two Adobe
// models.
Canvas fromPlanes(const Planes& p, ExpectedModel model) {
    const std::uint32_t w = p.width, h = p.height;
    switch (model) {
        case ExpectedModel::grey: {
            imaging::Grey8 grey{w, h, p.planes[0].samples};
            return imaging::imageToRGBA(std::move(grey));
        }
        case ExpectedModel::yCbCr: {
            YCbCr8 ycc;
            ycc.width = w;
            ycc.height = h;
            ycc.ratio = ratioOf(p);
            ycc.y = p.planes[0].samples;
            ycc.cb = p.planes[1].samples;
            ycc.cr = p.planes[2].samples;
            // Cb's dimensions stand for both chroma planes, so Cr is read with the same row
            // length.
            ycc.chromaWidth = p.planes[1].width;
            ycc.chromaHeight = p.planes[1].height;
            return referenceCanvas(ycc);
        }
        case ExpectedModel::rgb: {
            Canvas canvas = Canvas::allocateChecked(w, h);
            for (std::uint32_t y = 0; y < h; ++y) {
                for (std::uint32_t x = 0; x < w; ++x) {
                    std::uint8_t* px = canvas.row(y) + 4 * std::size_t{x};
                    px[0] = p.sample(0, x, y);
                    px[1] = p.sample(1, x, y);
                    px[2] = p.sample(2, x, y);
                    px[3] = 255;
                }
            }
            return canvas;
        }
        case ExpectedModel::adobeCmyk:
        case ExpectedModel::adobeYcck: {
            Cmyk8 cmyk{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
            for (std::uint32_t y = 0; y < h; ++y) {
                for (std::uint32_t x = 0; x < w; ++x) {
                    std::uint8_t* ink = cmyk.samples.data() + (std::size_t{y} * w + x) * 4;
                    if (model == ExpectedModel::adobeCmyk) {
                        // Adobe files store ink inverted: a sample of 255 means no ink and becomes
                        // 0, as Cmyk8 expects.
                        for (int c = 0; c < 3; ++c) ink[c] = static_cast<std::uint8_t>(255 - p.sample(c, x, y));
                    } else {
                        // YCCK holds the inverted inks as YCbCr. Converting to CMYK would give 255
                        // - r, and undoing the inversion gives r again, so the RGB result is
                        // already the ink value. Black is stored directly and still needs
                        // inverting.
                        const imaging::Rgb8 rgb = imaging::yCbCrToRgb(p.sample(0, x, y), p.sample(1, x, y), p.sample(2, x, y));
                        ink[0] = rgb.r;
                        ink[1] = rgb.g;
                        ink[2] = rgb.b;
                    }
                    ink[3] = static_cast<std::uint8_t>(255 - p.sample(3, x, y));
                }
            }
            return referenceCanvas(cmyk);
        }
    }
    return {};
}

J_COLOR_SPACE spaceOf(ExpectedModel model) {
    switch (model) {
        case ExpectedModel::grey: return JCS_GRAYSCALE;
        case ExpectedModel::yCbCr: return JCS_YCbCr;
        case ExpectedModel::rgb: return JCS_RGB;
        case ExpectedModel::adobeCmyk: return JCS_CMYK;
        case ExpectedModel::adobeYcck: return JCS_YCCK;
    }
    return JCS_UNKNOWN;
}

// Samples per pixel, interleaved and already replicated by the library.
bool readScanlines(Decoder& d, const Bytes& file, ExpectedModel model, Planes& out) {
    if (setjmp(d.jump) != 0) return false;
    jpeg_decompress_struct& c = d.cinfo;
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&c, TRUE);
    // Setting both spaces to the same value overrides the library's own guess and turns colour
    // conversion off, so components arrive as stored. A component count that does not fit the
    // model raises an error in jpeg_start_decompress.
    c.jpeg_color_space = spaceOf(model);
    c.out_color_space = spaceOf(model);
    // Fancy upsampling would interpolate chroma between neighbours, and the result would no longer
    // match the plain replication of the raw route.
    c.do_fancy_upsampling = FALSE;
    c.do_block_smoothing = FALSE;
    jpeg_start_decompress(&c);
    out.width = c.output_width;
    out.height = c.output_height;
    out.planes.resize(static_cast<std::size_t>(c.output_components));
    for (Plane& p : out.planes) {
        p.width = out.width;
        p.height = out.height;
        p.samples.resize(std::size_t{p.width} * p.height);
    }
    std::vector<std::uint8_t> row(std::size_t{c.output_width} * static_cast<unsigned>(c.output_components));
    JSAMPROW rows[1] = {row.data()};
    while (c.output_scanline < c.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const JDIMENSION y = c.output_scanline;
        jpeg_read_scanlines(&c, rows, 1);
        for (std::uint32_t x = 0; x < out.width; ++x) {
            for (std::size_t i = 0; i < out.planes.size(); ++i) {
                // Splits the interleaved row: with three components, component 2 of pixel 2 is at
                // row[2 * 3 + 2] = row[8].
                out.planes[i].samples[std::size_t{y} * out.width + x] = row[x * out.planes.size() + i];
            }
        }
    }
    jpeg_finish_decompress(&c);
    return true;
}

}  // namespace

std::optional<Canvas> canvasFromPlanes(const Bytes& file, ExpectedModel model) {
    Decoder d;
    Planes planes;
    const bool ok = readPlanes(d, file, planes);
    // Runs before the result is checked, so a failed decode releases its memory too. The
    // conversion needs only the samples already copied into `planes`.
    jpeg_destroy_decompress(&d.cinfo);
    if (!ok) return std::nullopt;
    return fromPlanes(planes, model);
}

std::optional<ExpectedModel> libraryColourGuess(const Bytes& file) {
    Decoder d;
    std::optional<ExpectedModel> model;
    // Only the header is parsed. `model` is assigned after the last library call that can jump, so
    // an error leaves it empty, as does a colour space without a matching model.
    if (setjmp(d.jump) == 0) {
        jpeg_create_decompress(&d.cinfo);
        jpeg_mem_src(&d.cinfo, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&d.cinfo, TRUE);
        switch (d.cinfo.jpeg_color_space) {
            case JCS_GRAYSCALE: model = ExpectedModel::grey; break;
            case JCS_YCbCr: model = ExpectedModel::yCbCr; break;
            case JCS_RGB: model = ExpectedModel::rgb; break;
            case JCS_CMYK: model = ExpectedModel::adobeCmyk; break;
            case JCS_YCCK: model = ExpectedModel::adobeYcck; break;
            default: break;
        }
    }
    jpeg_destroy_decompress(&d.cinfo);
    return model;
}

std::optional<Canvas> canvasFromScanlines(const Bytes& file, ExpectedModel model) {
    Decoder d;
    Planes planes;
    const bool ok = readScanlines(d, file, model, planes);
    jpeg_destroy_decompress(&d.cinfo);
    if (!ok) return std::nullopt;
    // Every plane is full size here, so the per-model conversion reads it 1:1.
    for (Plane& p : planes.planes) p.h = p.v = 1;
    return fromPlanes(planes, model);
}

}  // namespace photocap::testing
