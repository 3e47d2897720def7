// The walk that finds a deflate stream's last block, against zlib's inflate stopping at every block
// boundary, on streams with stored, fixed and dynamic blocks, one block or many.

#include "imaging/png_encode/deflate_blocks.hpp"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <optional>
#include <random>
#include <vector>

#include "support/png_checks.hpp"

namespace photocap::imaging {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The last block as inflate sees it: its header where it last stopped between two blocks, its
// end where it stopped after the final one.
std::optional<LastBlock> lastBlockByInflate(const Bytes& stream) {
    z_stream z{};
    // Negative window bits select raw deflate, with no zlib header or trailer, so bit positions
    // count from the first block's header.
    if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
    // The output is thrown away: each pass of the loop writes over the same 4 MiB, which works
    // because inflate keeps its own history window.
    Bytes out(1 << 22);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    LastBlock found;
    std::optional<LastBlock> result;
    for (;;) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        // With raw data, Z_BLOCK does not stop before the first block, only after it. A one-block
        // stream therefore never sets headerBit below and keeps the value LastBlock starts with.
        // Cut or broken input ends the loop here with the result still empty.
        if (inflate(&z, Z_BLOCK) != Z_OK) break;
        // Bit 128 marks a stop at a block's end. Without it inflate stopped for another reason,
        // such as a full output buffer in the middle of a block, so it goes on.
        if ((z.data_type & 128) == 0) continue;
        // The low six bits count the bits inflate has taken from the input but not used. With 10
        // bytes taken and 3 bits unused, the position is 10 * 8 - 3 = 77.
        const std::uint64_t bit = std::uint64_t{stream.size() - z.avail_in} * 8 - (z.data_type & 63);
        // Bit 64 is set once the final block is being decoded. Until then, the end of this block
        // is where the next header starts.
        if ((z.data_type & 64) == 0) {
            found.headerBit = bit;
            continue;
        }
        found.endBit = bit;
        result = found;
        break;
    }
    inflateEnd(&z);
    return result;
}

Bytes zlibRaw(const Bytes& input, int level, int strategy, std::size_t flushEvery) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    // deflateBound reckons with a single pass; the extra room is for the blocks added by cutting
    // the input.
    Bytes out(deflateBound(&z, static_cast<uLong>(input.size())) + 1024 + input.size() / 100);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    std::size_t at = 0;
    // The body runs once even for empty input, so that Z_FINISH still writes a final block.
    // flushEvery must not be 0, or `at` would never advance.
    do {
        const std::size_t take = std::min(flushEvery, input.size() - at);
        z.next_in = const_cast<Bytef*>(input.data() + at);
        z.avail_in = static_cast<uInt>(take);
        at += take;
        // Z_BLOCK ends the block without aligning to a byte, so later headers can start at any
        // bit.
        deflate(&z, at == input.size() ? Z_FINISH : Z_BLOCK);
    } while (at < input.size());
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

Bytes libdeflateRaw(const Bytes& input) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    Bytes out(libdeflate_deflate_compress_bound(c, input.size()));
    out.resize(libdeflate_deflate_compress(c, input.data(), input.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

TEST(FindLastBlock, AgreesWithInflateOnEveryKindOfBlock) {
    const Canvas photo = pngtest::photoLikeCanvas(700, 600);
    const Bytes photoBytes(photo.bytes().begin(), photo.bytes().end());
    std::mt19937 random(5);
    Bytes noise(300000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    const Bytes tiny = {42};
    struct Case {
        const char* name;
        Bytes stream;
    };
    const Case cases[] = {
        {"libdeflate, many dynamic blocks", libdeflateRaw(photoBytes)},
        {"libdeflate, noise in stored blocks", libdeflateRaw(noise)},
        {"libdeflate, one byte", libdeflateRaw(tiny)},
        {"zlib, dynamic blocks cut often", zlibRaw(photoBytes, 6, Z_DEFAULT_STRATEGY, 20000)},
        {"zlib, fixed codes", zlibRaw(photoBytes, 6, Z_FIXED, 50000)},
        {"zlib, stored", zlibRaw(photoBytes, 0, Z_DEFAULT_STRATEGY, 1 << 30)},
        {"zlib, Huffman only", zlibRaw(photoBytes, 6, Z_HUFFMAN_ONLY, 1 << 30)},
        {"zlib, empty input", zlibRaw({}, 6, Z_DEFAULT_STRATEGY, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes padded = c.stream;
        // The walk gets the true size but may read past it, so the slack must be there.
        padded.resize(padded.size() + deflateWalkSlack);
        const auto expected = lastBlockByInflate(c.stream);
        ASSERT_TRUE(expected);
        const auto found = findLastBlock(padded.data(), c.stream.size());
        ASSERT_TRUE(found);
        EXPECT_EQ(found->headerBit, expected->headerBit);
        EXPECT_EQ(found->endBit, expected->endBit);
    }
}

TEST(FindLastBlock, RefusesCutAndBrokenStreams) {
    const Canvas photo = pngtest::photoLikeCanvas(300, 200);
    Bytes stream = libdeflateRaw(Bytes(photo.bytes().begin(), photo.bytes().end()));
    const std::size_t size = stream.size();
    stream.resize(size + deflateWalkSlack);
    // Bytes after the cut are still the real stream, so only the size passed in can make the walk
    // refuse.
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, size / 2, size - 1}) {
        EXPECT_FALSE(findLastBlock(stream.data(), cut)) << cut;
    }
    Bytes reserved(1 + deflateWalkSlack, 0);
    reserved[0] = 0x07;  // a final block of the reserved type 3
    EXPECT_FALSE(findLastBlock(reserved.data(), 1));
    Bytes badStored(5 + deflateWalkSlack, 0);
    // LEN is 0x0005, so NLEN would have to be 0xFFFA; here it is 0.
    badStored[0] = 0x01;  // a final stored block whose NLEN is not the complement of LEN
    badStored[1] = 0x05;
    EXPECT_FALSE(findLastBlock(badStored.data(), 5));
    // Garbage ends either way, never reading past the slack (the sanitizer build checks).
    std::mt19937 random(9);
    for (int i = 0; i < 300; ++i) {
        Bytes junk(1 + random() % 300);
        for (auto& b : junk) b = static_cast<std::uint8_t>(random());
        const std::size_t size = junk.size();
        junk.resize(size + deflateWalkSlack);
        const auto found = findLastBlock(junk.data(), size);
        // Junk may happen to form a valid stream, so success is allowed, but its end must lie
        // within the real bytes.
        if (found) {
            EXPECT_LE(found->endBit, size * 8);
        }
    }
}

}  // namespace
}  // namespace photocap::imaging
