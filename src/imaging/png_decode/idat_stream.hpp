#pragma once
// The zlib stream that the IDAT chunks carry, read as one run of bytes across the chunks.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "error.hpp"
#include "imaging/png_decode/png_chunk.hpp"
#include "imaging/png_decode/stream_stop.hpp"

namespace photocap::imaging::png {

// Moves to the next IDAT chunk only when inflate has taken in all of the current one, and checks
// the CRC of each chunk as it leaves it. Every stop is kept: a stream that stopped gives no more
// bytes, and status() tells why.
class IdatStream {
public:
    IdatStream(std::span<const std::uint8_t> file, const Chunk& firstIdat);
    ~IdatStream();
    IdatStream(const IdatStream&) = delete;
    IdatStream& operator=(const IdatStream&) = delete;

    // Fills `out` with inflated bytes; fewer only when the stream has stopped.
    std::size_t read(std::span<std::uint8_t> out);
    StreamStatus status() const { return status_; }

    // For a complete stream: skips what is left of the chunk in which the stream ended, whose
    // CRC is then verified, and gives the offset of the chunk after it. Whatever else that
    // chunk holds after the Adler-32 is not looked at.
    Result<std::size_t> finish();

private:
    bool haveInput();
    bool takeBytes(std::span<std::uint8_t> out);
    bool startStream();
    void checkAdler();
    void keepInput(const std::uint8_t* begin, std::size_t size);
    void stopWith(StreamStop stop) { status_.stop = stop; }

    std::span<const std::uint8_t> file_;
    Chunk chunk_;
    std::size_t next_ = 0;     // the next unread data byte of the current chunk
    std::size_t dataEnd_ = 0;  // the end of that chunk's data as far as the file holds it
    bool started_ = false;
    bool inflating_ = false;
    z_stream z_{};
    uLong adler_ = 1;
    StreamStatus status_;
    // What inflate was given, for working out a fault's offset.
    std::vector<std::span<const std::uint8_t>> deflateInput_;
};

}  // namespace photocap::imaging::png
