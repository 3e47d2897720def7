// The join of independently compressed pieces: a piece left unfinished differs from the same data
// compressed whole in its last block's final bit alone, and pieces of every kind of block (dynamic,
// stored, the tiny input libdeflate stores without trying) concatenate into one stream that
// inflates to their input.

#include "imaging/png_encode/piece_deflate.hpp"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <bit>
#include <random>
#include <vector>

#include "support/png_checks.hpp"

namespace photocap::imaging {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Input {
    const char* name;
    Bytes bytes;
};

std::vector<Input> inputs() {
    const Canvas photo = pngtest::photoLikeCanvas(700, 600);
    std::mt19937 random(5);
    Bytes noise(300000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    // Runs of each block length modulo 8, so the last byte's used bits take many values.
    Bytes text;
    for (int i = 0; i < 5000; ++i) text.push_back(static_cast<std::uint8_t>("photocap "[i % 9] + i % 7));
    return {
        {"photo rows, dynamic blocks", Bytes(photo.bytes().begin(), photo.bytes().end())},
        {"noise, stored blocks", noise},
        {"text", text},
        {"one byte, stored without trying", {42}},
        {"nothing", {}},
    };
}

Bytes inflateRaw(const Bytes& stream, std::size_t expected) {
    Bytes out(expected + 1);
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the final block";
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return out;
}

TEST(PieceDeflate, AnUnfinishedPieceDiffersFromTheWholeStreamInTheFinalBitAlone) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    for (const auto& input : inputs()) {
        SCOPED_TRACE(input.name);
        const std::size_t bound = libdeflate_deflate_compress_bound(compressor, input.bytes.size());
        Bytes whole(bound), unfinished(bound);
        whole.resize(libdeflate_deflate_compress(compressor, input.bytes.data(), input.bytes.size(), whole.data(),
                                                 whole.size()));
        unsigned lastByteBits = 99;
        unfinished.resize(libdeflate_deflate_compress_unfinished(compressor, input.bytes.data(), input.bytes.size(),
                                                                 unfinished.data(), unfinished.size(), &lastByteBits));
        ASSERT_GT(whole.size(), 0u);
        ASSERT_EQ(unfinished.size(), whole.size());
        int differingBits = 0;
        for (std::size_t i = 0; i < whole.size(); ++i) differingBits += std::popcount(unsigned(whole[i] ^ unfinished[i]));
        EXPECT_EQ(differingBits, 1);
        ASSERT_LT(lastByteBits, 8u);
        if (lastByteBits > 0) {
            EXPECT_EQ(unfinished.back() >> lastByteBits, 0) << "bits above the data must be zero";
        }
        // The ordinary call after an unfinished one ends its stream again.
        Bytes again(bound);
        again.resize(libdeflate_deflate_compress(compressor, input.bytes.data(), input.bytes.size(), again.data(),
                                                 again.size()));
        EXPECT_EQ(again, whole);
    }
    libdeflate_free_compressor(compressor);
}

TEST(PieceDeflate, PiecesOfEveryKindJoinIntoOneStream) {
    const auto all = inputs();
    PieceCompressor compressor;
    ByteBuffer out;
    // Every input as a middle piece, between a photo piece before and a text piece as the last.
    for (const auto& middle : all) {
        SCOPED_TRACE(middle.name);
        const Input* pieces[] = {&all[0], &middle, &all[2]};
        Bytes stream, expected;
        for (std::size_t i = 0; i < 3; ++i) {
            const Bytes& bytes = pieces[i]->bytes;
            auto size = compressor.compress(bytes, i == 2, out);
            ASSERT_TRUE(size);
            ASSERT_LE(*size, PieceCompressor::outputBound(bytes.size()));
            stream.insert(stream.end(), out.data(), out.data() + *size);
            expected.insert(expected.end(), bytes.begin(), bytes.end());
        }
        EXPECT_EQ(inflateRaw(stream, expected.size()), expected);
    }
}

}  // namespace
}  // namespace photocap::imaging
