#pragma once
// Helpers for the PNG writer's tests: sinks that record or refuse writes, the writer's file, a chunk
// reader, inflate, canvases, and a plain sequential encoder to hold the writer's output against.
// The libspng decode lives apart, in libspng_checks.hpp, for the build that has libspng.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "byte_stream.hpp"
#include "error.hpp"
#include "imaging/picture/canvas.hpp"
#include "imaging/png_encode/png_writer.hpp"
#include "support/png_builder.hpp"

namespace photocap::imaging::pngtest {

using Bytes = std::vector<std::uint8_t>;

// Keeps every write; the write numbered failAt (from 1) fails with failText, later ones are still
// recorded so a test can see that none came.
class RecordingSink : public ByteSink {
public:
    RecordingSink() = default;
    RecordingSink(int failAt, std::string failText) : failAt_(failAt), failText_(std::move(failText)) {}

    Result<> write(std::span<const std::uint8_t> bytes) override {
        writes.emplace_back(bytes.begin(), bytes.end());
        if (static_cast<int>(writes.size()) == failAt_) return fail(failText_);
        return {};
    }

    Bytes joined() const {
        Bytes all;
        for (const auto& w : writes) all.insert(all.end(), w.begin(), w.end());
        return all;
    }

    std::vector<Bytes> writes;

private:
    int failAt_ = 0;
    std::string failText_;
};

inline std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

struct Chunk {
    std::string type;
    Bytes data;
    std::uint32_t crc = 0;
    bool crcValid = false;
};

// The chunks after the signature; empty optional when the bytes are not a well-framed PNG.
inline std::optional<std::vector<Chunk>> readChunks(const Bytes& png) {
    static const std::uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0) return std::nullopt;
    std::vector<Chunk> chunks;
    std::size_t at = 8;
    while (at < png.size()) {
        if (png.size() - at < 12) return std::nullopt;
        const std::uint32_t length = bigEndian32(&png[at]);
        if (png.size() - at - 12 < length) return std::nullopt;
        Chunk chunk;
        chunk.type.assign(reinterpret_cast<const char*>(&png[at + 4]), 4);
        chunk.data.assign(png.begin() + at + 8, png.begin() + at + 8 + length);
        chunk.crc = bigEndian32(&png[at + 8 + length]);
        chunk.crcValid = crc32(0, &png[at + 4], 4 + length) == chunk.crc;
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return chunks;
}

inline Bytes idatStream(const std::vector<Chunk>& chunks) {
    Bytes stream;
    for (const auto& c : chunks) {
        if (c.type == "IDAT") stream.insert(stream.end(), c.data.begin(), c.data.end());
    }
    return stream;
}

// The uncompressed data of a zlib stream; inflate itself checks the Adler-32.
inline std::optional<Bytes> inflateZlib(const Bytes& stream) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    Bytes out;
    std::uint8_t buffer[65536];
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int code = Z_OK;
    while (code == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        code = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        if (code == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    const bool complete = code == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!complete) return std::nullopt;
    return out;
}

// The filter-type byte and filtered bytes of every row, from a PNG file.
inline std::optional<Bytes> filteredStreamOf(const Bytes& png) {
    auto chunks = readChunks(png);
    if (!chunks) return std::nullopt;
    return inflateZlib(idatStream(*chunks));
}

// floor(floor(c * 65535 / a) / 256), as the file must carry a premultiplied sample.
inline std::uint8_t straightenedSample(std::uint8_t c, std::uint8_t a) {
    if (a == 0) return 0;
    const unsigned v = (unsigned{c} * 65535u / a) / 256u;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// What a reader of the file should see for each canvas pixel, as straight RGBA.
inline Bytes straightenedPixels(const Canvas& canvas) {
    Bytes out(canvas.sizeBytes());
    const std::uint8_t* p = canvas.data();
    for (std::size_t i = 0; i < out.size(); i += 4) {
        const std::uint8_t a = p[i + 3];
        for (int k = 0; k < 3; ++k) out[i + k] = straightenedSample(p[i + k], a);
        out[i + 3] = a;
    }
    return out;
}

// The writer's file for the canvas, written on `threads` threads.
inline Bytes encode(const Canvas& canvas, unsigned threads = 4) {
    PngWriter writer(threads);
    RecordingSink sink;
    const auto written = writer.write(canvas, sink);
    EXPECT_TRUE(written) << (written ? "" : written.error().text);
    return sink.joined();
}

// Random samples, opaque: nothing for deflate to shrink.
inline Canvas noiseCanvas(std::uint32_t width, std::uint32_t height) {
    Canvas canvas = Canvas::allocateChecked(width, height);
    std::mt19937 random(11);
    for (std::size_t i = 0; i < canvas.bytes().size(); ++i) canvas.data()[i] = i % 4 == 3 ? 255 : random() & 0xFF;
    return canvas;
}

// Smooth gradients with a fine grain and a few hard edges; `alphaMode` 0 opaque, 1 a mix of
// opaque, transparent and translucent pixels (premultiplied).
inline Canvas photoLikeCanvas(std::uint32_t width, std::uint32_t height, int alphaMode = 0, std::uint32_t seed = 7) {
    Canvas canvas = Canvas::allocateChecked(width, height);
    std::uint32_t state = seed * 2654435761u + 12345u;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = canvas.row(y);
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t noise = next();
            std::uint8_t* p = row + 4 * std::size_t{x};
            const bool block = (x / 64 + y / 48) % 5 == 0;
            p[0] = static_cast<std::uint8_t>((block ? 40 : x / 8 + y / 16) + noise % 3);
            p[1] = static_cast<std::uint8_t>((block ? 200 : 255 - y / 6) + (noise >> 8) % 3);
            p[2] = static_cast<std::uint8_t>((x + y) / 12 + (noise >> 16) % 2);
            p[3] = 255;
            if (alphaMode == 1) {
                const std::uint32_t pick = (noise >> 24) % 4;
                const std::uint8_t a = pick == 0 ? 0 : pick == 1 ? static_cast<std::uint8_t>(1 + (x + y) % 254) : 255;
                for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(unsigned{p[k]} * a / 255);
                p[3] = a;
            }
        }
    }
    return canvas;
}

// A plain, one-row-at-a-time encoder written from the file format alone: the same filter choice
// and one zlib stream. Returns the uncompressed filtered stream and the PNG file.
struct ReferenceEncoding {
    Bytes filtered;
    Bytes png;
};

inline Bytes referenceFilter(int type, const Bytes& cur, const Bytes& prev, std::size_t bpp) {
    return testing::filterRow(static_cast<std::uint8_t>(type), cur, prev, bpp);
}

inline std::uint64_t referenceCost(const Bytes& filtered) {
    std::uint64_t sum = 0;
    for (std::uint8_t b : filtered) sum += b < 128 ? b : 256 - b;
    return sum;
}

inline void appendChunk(Bytes& png, const char* type, const Bytes& data) {
    const auto put32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    put32(static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32(static_cast<std::uint32_t>(crc32(0, &png[typeAt], static_cast<uInt>(4 + data.size()))));
}

inline ReferenceEncoding referenceEncode(const Canvas& canvas) {
    bool opaque = true;
    for (std::size_t i = 3; i < canvas.sizeBytes(); i += 4) opaque = opaque && canvas.data()[i] == 255;
    const std::size_t bpp = opaque ? 3 : 4;
    const Bytes straight = straightenedPixels(canvas);
    ReferenceEncoding result;
    Bytes prev(bpp * canvas.width(), 0);
    for (std::uint32_t y = 0; y < canvas.height(); ++y) {
        Bytes cur;
        for (std::uint32_t x = 0; x < canvas.width(); ++x) {
            const std::uint8_t* p = &straight[(std::size_t{y} * canvas.width() + x) * 4];
            cur.insert(cur.end(), p, p + bpp);
        }
        int best = 2;
        Bytes bestBytes = referenceFilter(2, cur, prev, bpp);
        std::uint64_t bestCost = referenceCost(bestBytes);
        for (int type : {4, 0, 1, 3}) {
            Bytes candidate = referenceFilter(type, cur, prev, bpp);
            const std::uint64_t cost = referenceCost(candidate);
            if (cost < bestCost) {
                best = type;
                bestCost = cost;
                bestBytes = std::move(candidate);
            }
        }
        result.filtered.push_back(static_cast<std::uint8_t>(best));
        result.filtered.insert(result.filtered.end(), bestBytes.begin(), bestBytes.end());
        prev = std::move(cur);
    }
    uLongf size = compressBound(static_cast<uLong>(result.filtered.size()));
    Bytes zlibStream(size);
    compress2(zlibStream.data(), &size, result.filtered.data(), static_cast<uLong>(result.filtered.size()), 6);
    zlibStream.resize(size);

    result.png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header(13, 0);
    for (int k = 0; k < 4; ++k) {
        header[k] = static_cast<std::uint8_t>(canvas.width() >> (24 - 8 * k));
        header[4 + k] = static_cast<std::uint8_t>(canvas.height() >> (24 - 8 * k));
    }
    header[8] = 8;
    header[9] = opaque ? 2 : 6;
    appendChunk(result.png, "IHDR", header);
    appendChunk(result.png, "IDAT", zlibStream);
    appendChunk(result.png, "IEND", {});
    return result;
}

}  // namespace photocap::imaging::pngtest
