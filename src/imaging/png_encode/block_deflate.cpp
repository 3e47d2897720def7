#include "imaging/png_encode/block_deflate.hpp"

#include <string>

namespace photocap::imaging {
namespace {

constexpr int compressionLevel = 6;
constexpr int rawWindowBits = -15;  // negative: no zlib header or checksum, we write those once
constexpr int memoryLevel = 8;
// A sync flush may add an empty stored block and the bits that close the last one.
constexpr std::size_t flushSlack = 64;

std::string zlibText(const z_stream& stream, int code) {
    return std::string("png: deflate: ") + (stream.msg ? stream.msg : "error " + std::to_string(code));
}

}  // namespace

BlockCompressor::~BlockCompressor() {
    if (ready_) deflateEnd(&stream_);
}

Result<> BlockCompressor::start() {
    if (ready_) {
        if (deflateReset(&stream_) != Z_OK) return fail("png: deflate: cannot reset the stream");
        return {};
    }
    stream_ = z_stream{};
    const int code = deflateInit2(&stream_, compressionLevel, Z_DEFLATED, rawWindowBits, memoryLevel,
                                  Z_DEFAULT_STRATEGY);
    if (code != Z_OK) return fail(code == Z_MEM_ERROR ? "png: deflate: out of memory" : zlibText(stream_, code));
    ready_ = true;
    return {};
}

Result<std::size_t> BlockCompressor::compress(std::span<const std::uint8_t> dictionary,
                                              std::span<const std::uint8_t> input, bool last,
                                              ByteBuffer& out) {
    if (auto ok = start(); !ok) return std::unexpected(ok.error());
    if (dictionary.size() > deflateWindowBytes) dictionary = dictionary.last(deflateWindowBytes);
    if (!dictionary.empty()) {
        const int code = deflateSetDictionary(&stream_, dictionary.data(), static_cast<uInt>(dictionary.size()));
        if (code != Z_OK) return fail(zlibText(stream_, code));
    }
    out.reserve(deflateBound(&stream_, static_cast<uLong>(input.size())) + flushSlack);
    // zlib reads next_in only; its type lacks the const unless every user agrees on ZLIB_CONST.
    stream_.next_in = const_cast<Bytef*>(input.data());
    stream_.avail_in = static_cast<uInt>(input.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    std::size_t written = 0;
    for (;;) {
        stream_.next_out = out.data() + written;
        stream_.avail_out = static_cast<uInt>(out.capacity() - written);
        const int code = deflate(&stream_, flush);
        written = out.capacity() - stream_.avail_out;
        if (code == Z_STREAM_END) break;
        if (code != Z_OK && code != Z_BUF_ERROR) return fail(zlibText(stream_, code));
        // A flush is complete once deflate leaves output space unused; Z_FINISH needs Z_STREAM_END.
        if (!last && stream_.avail_out > 0 && stream_.avail_in == 0) break;
        if (stream_.avail_out == 0) out.grow(out.capacity() * 2, written);
    }
    return written;
}

}  // namespace photocap::imaging
