/*
 * Chooses a picture model for the header and colour key, reserves its memory and writes unfiltered
 * rows into it. The SampleLayout from sampleLayoutOf ties the steps together: checkModelSize,
 * allocatePicture and RowWriter must all be given the same one, since the writer fetches the model
 * by the type that layout stands for. The size check belongs before the allocation, and tRNS must
 * have been read before the layout is chosen. Each write call then maps one row of a pass to its
 * places in the full picture, so interlaced and plain pictures take the same path.
 */
#include "imaging/png_decode/png_pixels.hpp"

#include <cstddef>
#include <new>
#include <vector>

#include "imaging/png_decode/png_decode_errors.hpp"
#include "imaging/picture/picture_errors.hpp"
#include "byte_view.hpp"

namespace photocap::imaging::png {
namespace {

// A 16-bit sample of an unfiltered row. The rows are the decoder's own buffers, sized from the
// header before any sample is read, so these inner loops read them unchecked.
std::uint16_t sample16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// Bit replication of 1, 2 and 4-bit samples to 8 bits.
unsigned widenFactor(unsigned depth) {
    // The factors repeat the bit pattern: the 4-bit sample 1010 (10) times 17 is 10101010 (170),
    // and the highest sample of each depth becomes 255. Depths 8 and 16 get 1, which changes
    // nothing.
    switch (depth) {
        case 1: return 255;
        case 2: return 85;
        case 4: return 17;
        default: return 1;
    }
}

// Feeds the size limit in checkModelSize, so it must agree with the models in allocatePicture. The
// default covers the canvas and the straight 8-bit RGBA layouts; a new layout with 16-bit RGBA
// samples has to be listed above, or it would be measured at half its size.
unsigned bytesPerModelPixel(SampleLayout layout) {
    switch (layout) {
        case SampleLayout::greyToGrey8:
        case SampleLayout::indexed: return 1;
        case SampleLayout::grey16ToGrey16: return 2;
        case SampleLayout::grey16KeyToRgba16:
        case SampleLayout::greyAlpha16:
        case SampleLayout::rgb16ToPremultiplied16:
        case SampleLayout::rgb16KeyToRgba16:
        case SampleLayout::rgba16: return 8;
        default: return 4;
    }
}


// Room for every sample of the picture, reserved but untouched (see coverRow).
template <class Sample>
Result<> reserveSamples(std::vector<Sample>& samples, const ImageHeader& header, std::size_t samplesPerPixel) {
    try {
        // The first factor is widened to size_t so that the whole product is computed in that
        // type, not in 32 bits. Only the capacity grows here; size() stays 0 until coverRow raises
        // it.
        samples.reserve(std::size_t{header.width} * header.height * samplesPerPixel);
    } catch (const std::bad_alloc&) {
        return notEnoughMemory(header.width, header.height);
    }
    return {};
}

template <class Model>
Result<Picture> allocateModel(const ImageHeader& header, std::size_t samplesPerPixel) {
    // Fits models that keep their data in a member called samples. Palette8 calls it indices and
    // carries colours too, so allocatePicture builds that one itself.
    Model model;
    model.width = header.width;
    model.height = header.height;
    if (auto ok = reserveSamples(model.samples, header, samplesPerPixel); !ok) return std::unexpected(ok.error());
    // Moving the model hands over the vector's buffer together with its reserved capacity; a
    // copied vector need not keep that capacity, and coverRow counts on it.
    return Picture{std::move(model)};
}

// Sample i of a row of 1, 2 or 4-bit samples, most significant bits first.
unsigned packedSample(const std::uint8_t* row, std::uint32_t i, unsigned depth) {
    // For depth 2 and i = 5 the sample starts at bit 10: byte 1, bit 2 from the top. The shift is
    // 8 - 2 - 2 = 4 and the mask 3, which picks bits 5 and 4 of that byte.
    const std::size_t bit = std::size_t{i} * depth;
    const unsigned shift = 8 - depth - static_cast<unsigned>(bit & 7);
    return (row[bit >> 3] >> shift) & ((1u << depth) - 1);
}

// The model's samples grow with the rows, within the room reserved for them, so memory is only
// touched as far as the data goes: a short file claiming a huge picture costs nothing.
template <class Sample>
void coverRow(std::vector<Sample>& samples, const Pass& pass, std::uint32_t passRow, std::uint32_t width,
              std::size_t samplesPerPixel) {
    // Covers the picture up to and including the row being written. With y0 = 0, dy = 8, passRow =
    // 1 and a width of 10, that is 9 rows, or 90 samples at one per pixel. Rows skipped by the
    // pass are zero until a later pass fills them, and a later pass that finds the size already
    // sufficient changes nothing, so the vector never shrinks.
    const std::size_t rows = pass.y0 + std::size_t{passRow} * pass.dy + 1;
    const std::size_t needed = rows * width * samplesPerPixel;
    if (samples.size() < needed) samples.resize(needed);
}

// Calls fn(i, pixelIndex) for the pass's pixels in one row of the picture.
template <class Fn>
void forEachPixel(const Pass& pass, std::uint32_t passRow, std::uint32_t width, Fn fn) {
    // The index counts pixels, not bytes or samples, so callers multiply it by 4 for RGBA models.
    // With width 20, y0 = 0, dy = 8, x0 = 4, dx = 8 and passRow = 1, y is 8 and the pixels visited
    // are 164, 172 and so on, pass.width of them.
    const std::size_t y = pass.y0 + std::size_t{passRow} * pass.dy;
    std::size_t index = y * width + pass.x0;
    for (std::uint32_t i = 0; i < pass.width; ++i, index += pass.dx) fn(i, index);
}

}  // namespace

SampleLayout sampleLayoutOf(const ImageHeader& header, const ColourKey& key) {
    const bool wide = header.bitDepth == 16;
    switch (header.colourType) {
        case ColourType::grey:
            // A colour key needs an alpha channel, which the grey models lack, so a keyed grey
            // picture moves to RGBA.
            if (key.present) return wide ? SampleLayout::grey16KeyToRgba16 : SampleLayout::greyKeyToRgba8;
            return wide ? SampleLayout::grey16ToGrey16 : SampleLayout::greyToGrey8;
        case ColourType::truecolour:
            // Without a key every pixel is opaque, and premultiplied colour then equals straight
            // colour. A keyed pixel keeps its colour beside alpha 0, which only the straight
            // models can express.
            if (key.present) return wide ? SampleLayout::rgb16KeyToRgba16 : SampleLayout::rgb8KeyToRgba8;
            return wide ? SampleLayout::rgb16ToPremultiplied16 : SampleLayout::rgb8ToCanvas;
        case ColourType::greyAlpha: return wide ? SampleLayout::greyAlpha16 : SampleLayout::greyAlpha8;
        case ColourType::truecolourAlpha: return wide ? SampleLayout::rgba16 : SampleLayout::rgba8;
        // Neither depth nor key matters here: narrow indices are unpacked to a byte each, and
        // transparency sits in the palette's alphas.
        case ColourType::indexed: return SampleLayout::indexed;
    }
    return SampleLayout::indexed;
}

Result<> checkModelSize(const ImageHeader& header, SampleLayout layout) {
    // Applies to every layout; the second, tighter limit below is added only for the layouts of 8
    // bytes per pixel.
    if (auto ok = checkPictureSize(header.width, header.height); !ok) return ok;
    // Models of up to 4 bytes per pixel fit wherever the canvas does.
    if (bytesPerModelPixel(layout) <= 4) return {};
    return checkPictureSize(header.width, header.height, maxSixteenBitPixels);
}

Result<Picture> allocatePicture(const ImageHeader& header, SampleLayout layout, const Palette& palette) {
    // The model type chosen for a layout must be the one RowWriter::write asks std::get for; if
    // the two switches disagree, std::get throws on the first row.
    switch (layout) {
        case SampleLayout::greyToGrey8: return allocateModel<Grey8>(header, 1);
        case SampleLayout::grey16ToGrey16: return allocateModel<Grey16>(header, 1);
        case SampleLayout::greyKeyToRgba8:
        case SampleLayout::greyAlpha8:
        case SampleLayout::rgb8KeyToRgba8:
        case SampleLayout::rgba8: return allocateModel<StraightRgba8>(header, 4);
        case SampleLayout::grey16KeyToRgba16:
        case SampleLayout::greyAlpha16:
        case SampleLayout::rgb16KeyToRgba16:
        case SampleLayout::rgba16: return allocateModel<StraightRgba16>(header, 4);
        case SampleLayout::rgb16ToPremultiplied16: return allocateModel<PremultipliedRgba16>(header, 4);
        case SampleLayout::rgb8ToCanvas: {
            // The canvas gets its memory here in one go, so this layout has no reserved vector and
            // write does not call coverRow for it.
            auto canvas = Canvas::allocate(header.width, header.height);
            if (!canvas) return std::unexpected(canvas.error());
            return Picture{std::move(*canvas)};
        }
        case SampleLayout::indexed: {
            Palette8 model;
            model.width = header.width;
            model.height = header.height;
            // The colours enter the model at this point, so PLTE and tRNS must both have been read
            // before the picture is allocated.
            model.colours = palette.colours;
            if (auto ok = reserveSamples(model.indices, header, 1); !ok) return std::unexpected(ok.error());
            return Picture{std::move(model)};
        }
    }
    return notEnoughMemory(header.width, header.height);
}

// Prepares the key in each form the layouts compare with. For 8-bit colour the low bytes are 1, 3
// and 5 of the stored key; for 16 bits both bytes of each sample count. A 4-bit grey key of 7
// becomes 7 * 17 = 119, just as a sample of 7 does. The writer keeps a reference to the picture,
// which must outlive it and go on holding the same model type.
RowWriter::RowWriter(const ImageHeader& header, const ColourKey& key, SampleLayout layout, Picture& picture)
    : layout_(layout), depth_(header.bitDepth), width_(header.width), picture_(picture) {
    // Below 16 bits only the key's low bytes count; a grey key is widened like the samples, in
    // 8-bit arithmetic.
    greyKey8_ = static_cast<std::uint8_t>(key.bytes[1] * widenFactor(depth_));
    for (int c = 0; c < 3; ++c) {
        key8_[c] = key.bytes[2 * c + 1];
        key16_[c] = ByteView(key.bytes).u16(2 * c);
    }
}

// The walk is shared (coverRow grows the model, forEachPixel visits the pass's pixels); each case
// keeps only its layout's pixel: how many bytes it reads, which model it fills and whether a
// colour key or an alpha sample makes its alpha. They stay separate cases, not one loop with
// per-pixel tests of the layout, so that each inner loop has fixed strides and no branch.
void RowWriter::write(std::span<const std::uint8_t> row, const Pass& pass, std::uint32_t passRow) {
    // Read without bounds checks: the row must hold pass.width whole pixels at the header's depth,
    // without the filter byte.
    const std::uint8_t* in = row.data();
    switch (layout_) {
        case SampleLayout::greyToGrey8: {
            auto& out = std::get<Grey8>(picture_).samples;
            // Has to run before the loop, because out[p] is only valid below the vector's size;
            // reserved capacity alone is not enough. The same holds for each case that calls it.
            coverRow(out, pass, passRow, width_, 1);
            if (depth_ == 8) {
                forEachPixel(pass, passRow, width_, [&](std::uint32_t i, std::size_t p) { out[p] = in[i]; });
            } else {
                const unsigned factor = widenFactor(depth_);
                forEachPixel(pass, passRow, width_, [&](std::uint32_t i, std::size_t p) {
                    out[p] = static_cast<std::uint8_t>(packedSample(in, i, depth_) * factor);
                });
            }
            break;
        }
        case SampleLayout::grey16ToGrey16: {
            auto& out = std::get<Grey16>(picture_).samples;
            coverRow(out, pass, passRow, width_, 1);
            forEachPixel(pass, passRow, width_,
                         [&](std::uint32_t i, std::size_t p) { out[p] = sample16(in + 2 * std::size_t{i}); });
            break;
        }
        case SampleLayout::greyKeyToRgba8: {
            auto& out = std::get<StraightRgba8>(picture_).samples;
            coverRow(out, pass, passRow, width_, 4);
            const unsigned factor = widenFactor(depth_);
            forEachPixel(pass, passRow, width_, [&](std::uint32_t i, std::size_t p) {
                // The sample is widened before the comparison, since greyKey8_ was widened too;
                // comparing the packed value would miss the key at depths 1, 2 and 4, except for
                // 0.
                const auto v = static_cast<std::uint8_t>(depth_ == 8 ? in[i] : packedSample(in, i, depth_) * factor);
                std::uint8_t* o = &out[4 * p];
                o[0] = o[1] = o[2] = v;
                o[3] = v == greyKey8_ ? 0 : 255;
            });
            break;
        }
        case SampleLayout::grey16KeyToRgba16: {
            auto& out = std::get<StraightRgba16>(picture_).samples;
            coverRow(out, pass, passRow, width_, 4);
            forEachPixel(pass, passRow, width_, [&](std::uint32_t i, std::size_t p) {
                const std::uint16_t v = sample16(in + 2 * std::size_t{i});
                std::uint16_t* o = &out[4 * p];
                o[0] = o[1] = o[2] = v;
                // All 16 bits decide: with the key 0x1234, a sample of 0x1235 stays opaque
                // although both share their high byte.
                o[3] = v == key16_[0] ? 0 : 65535;
            });
            break;
        }
        case SampleLayout::greyAlpha8: {
            auto& out = std::get<StraightRgba8>(picture_).samples;
            coverRow(out, pass, passRow, width_, 4);
            forEachPixel(pass, passRow, width_, [&](std::uint32_t i, std::size_t p) {
                const std::uint8_t* s = in + 2 * std::size_t{i};
                std::uint8_t* o = &out[4 * p];
                o[0] = o[1] = o[2] = s[0];
                // The file's alpha goes in as it is and the grey is not multiplied by it, as the
                // straight model expects.
                o[3] = s[1];
            });
            break;
        }
        case SampleLayout::greyAlpha16: {
            auto& out = std::get<StraightRgba16>(picture_).samples;
            coverRow(out, pass, passRow, width_, 4);
            forEachPixel(pass, passRow, width_, [&](std::uint32_t i, std::size_t p) {
                const std::uint8_t* s = in + 4 * std::size_t{i};
                std::uint16_t* o = &out[4 * p];
                o[0] = o[1] = o[2] = sample16(s);
                o[3] = sample16(s + 2);
            });
            break;
        }
        case SampleLayout::rgb8ToCanvas: {
            // The pointer addresses the whole canvas, so rows of any pass can be written at once,
            // three bytes in and four out per pixel.
            std::uint8_t* out = std::get<Canvas>(picture_).data();
            forEachPixel(pass, passRow, width_, [&](std::uint32_t i, std::size_t p) {
                const std::uint8_t* s = in + 3 * std::size_t{i};
                std::uint8_t* o = out + 4 * p;
                o[0] = s[0];
                o[1] = s[1];
                o[2] = s[2];
                o[3] = 255;
            });
            break;
        }
        case SampleLayout::rgb8KeyToRgba8: {
            auto& out = std::get<StraightRgba8>(picture_).samples;
            coverRow(out, pass, passRow, width_, 4);
            forEachPixel(pass, passRow, width_, [&](std::uint32_t i, std::size_t p) {
                const std::uint8_t* s = in + 3 * std::size_t{i};
                std::uint8_t* o = &out[4 * p];
                o[0] = s[0];
                o[1] = s[1];
                o[2] = s[2];
                // All three samples must match: with the key 10, 20, 30, the pixel 10, 20, 31
                // stays opaque.
                o[3] = s[0] == key8_[0] && s[1] == key8_[1] && s[2] == key8_[2] ? 0 : 255;
            });
            break;
        }
        case SampleLayout::rgb16ToPremultiplied16:
        case SampleLayout::rgb16KeyToRgba16: {
            // One loop serves two models: the samples are laid out alike and only the key test
            // differs. The choice below can bind to a single reference because both vectors have
            // the same type.
            const bool keyed = layout_ == SampleLayout::rgb16KeyToRgba16;
            auto& out =
                keyed ? std::get<StraightRgba16>(picture_).samples : std::get<PremultipliedRgba16>(picture_).samples;
            coverRow(out, pass, passRow, width_, 4);
            forEachPixel(pass, passRow, width_, [&](std::uint32_t i, std::size_t p) {
                const std::uint8_t* s = in + 6 * std::size_t{i};
                std::uint16_t* o = &out[4 * p];
                o[0] = sample16(s);
                o[1] = sample16(s + 2);
                o[2] = sample16(s + 4);
                // Compares the samples just stored, so they must be written first. A matching
                // pixel keeps its colour and loses only its alpha.
                const bool transparent = keyed && o[0] == key16_[0] && o[1] == key16_[1] && o[2] == key16_[2];
                o[3] = transparent ? 0 : 65535;
            });
            break;
        }
        case SampleLayout::rgba8: {
            auto& out = std::get<StraightRgba8>(picture_).samples;
            coverRow(out, pass, passRow, width_, 4);
            forEachPixel(pass, passRow, width_, [&](std::uint32_t i, std::size_t p) {
                const std::uint8_t* s = in + 4 * std::size_t{i};
                std::uint8_t* o = &out[4 * p];
                o[0] = s[0];
                o[1] = s[1];
                o[2] = s[2];
                o[3] = s[3];
            });
            break;
        }
        case SampleLayout::rgba16: {
            auto& out = std::get<StraightRgba16>(picture_).samples;
            coverRow(out, pass, passRow, width_, 4);
            forEachPixel(pass, passRow, width_, [&](std::uint32_t i, std::size_t p) {
                const std::uint8_t* s = in + 8 * std::size_t{i};
                std::uint16_t* o = &out[4 * p];
                for (int c = 0; c < 4; ++c) o[c] = sample16(s + 2 * c);
            });
            break;
        }
        case SampleLayout::indexed: {
            auto& out = std::get<Palette8>(picture_).indices;
            coverRow(out, pass, passRow, width_, 1);
            if (depth_ == 8) {
                forEachPixel(pass, passRow, width_, [&](std::uint32_t i, std::size_t p) { out[p] = in[i]; });
            } else {
                forEachPixel(pass, passRow, width_, [&](std::uint32_t i, std::size_t p) {
                    // Indices are not widened as grey samples are: index 10 at 4 bits must stay
                    // 10, since 170 would name another palette entry.
                    out[p] = static_cast<std::uint8_t>(packedSample(in, i, depth_));
                });
            }
            break;
        }
    }
}

}  // namespace photocap::imaging::png
