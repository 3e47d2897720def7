#include "imaging/png_decode/idat_stream.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "imaging/png_decode/deflate_fault_offset.hpp"
#include "byte_view.hpp"

namespace photocap::imaging::png {
namespace {

constexpr std::uint8_t deflateMethod = 8;
constexpr unsigned largestWindowCode = 7;  // a 32 KiB window
constexpr std::uint8_t presetDictionaryFlag = 0x20;
// The Adler-32 of no bytes: a preset dictionary with this id is the empty one, which we have.
constexpr std::uint32_t emptyDictionaryId = 1;

constexpr std::size_t largestZlibStep = std::numeric_limits<uInt>::max();

}  // namespace

IdatStream::IdatStream(std::span<const std::uint8_t> file, const Chunk& firstIdat) : file_(file), chunk_(firstIdat) {
    next_ = chunk_.dataStart();
    dataEnd_ = next_ + availableData(file_, chunk_).size();
}

IdatStream::~IdatStream() {
    if (inflating_) inflateEnd(&z_);
}

// Makes sure the current chunk has an unread byte, moving on to the next IDAT chunk when it has
// none; stops the stream when there is no next IDAT chunk to move to.
bool IdatStream::haveInput() {
    while (next_ == dataEnd_) {
        if (dataEnd_ < chunk_.crcStart()) {
            stopWith(StreamStop::idatEnded);  // the file ends inside the chunk
            return false;
        }
        switch (checkCrc(file_, chunk_)) {
            case CrcCheck::missing: stopWith(StreamStop::idatEnded); return false;
            case CrcCheck::differs: stopWith(StreamStop::chunkChecksum); return false;
            case CrcCheck::matches: break;
        }
        auto following = readChunk(file_, static_cast<std::size_t>(chunk_.end()));
        if (!following || following->type != typeIDAT) {
            stopWith(StreamStop::idatEnded);
            return false;
        }
        chunk_ = *following;
        next_ = chunk_.dataStart();
        dataEnd_ = next_ + availableData(file_, chunk_).size();
    }
    return true;
}

bool IdatStream::takeBytes(std::span<std::uint8_t> out) {
    for (std::uint8_t& byte : out) {
        if (!haveInput()) return false;
        byte = ByteView(file_).u8(next_++);
    }
    return true;
}

// Reads the zlib header (and a dictionary id) and sets inflate up for the raw deflate data that
// follows; the header and the Adler-32 are checked here, so their faults get their own texts.
bool IdatStream::startStream() {
    std::array<std::uint8_t, 2> header;
    if (!takeBytes(header)) return false;
    const unsigned check = ByteView(header).u16(0);
    if ((header[0] & 0x0F) != deflateMethod || (header[0] >> 4) > largestWindowCode || check % 31 != 0) {
        stopWith(StreamStop::invalidHeader);
        return false;
    }
    if (header[1] & presetDictionaryFlag) {
        std::array<std::uint8_t, 4> id;
        if (!takeBytes(id)) return false;
        if (ByteView(id).u32(0) != emptyDictionaryId) {
            stopWith(StreamStop::invalidDictionary);
            return false;
        }
    }
    if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) {
        stopWith(StreamStop::outOfMemory);
        return false;
    }
    inflating_ = true;
    return true;
}

void IdatStream::checkAdler() {
    std::array<std::uint8_t, 4> stored;
    if (!takeBytes(stored)) return;
    stopWith(ByteView(stored).u32(0) == adler_ ? StreamStop::complete : StreamStop::streamChecksum);
}

void IdatStream::keepInput(const std::uint8_t* begin, std::size_t size) {
    if (size == 0) return;
    if (!deflateInput_.empty() && deflateInput_.back().data() + deflateInput_.back().size() == begin) {
        deflateInput_.back() = {deflateInput_.back().data(), deflateInput_.back().size() + size};
    } else {
        deflateInput_.emplace_back(begin, size);
    }
}

std::size_t IdatStream::read(std::span<std::uint8_t> out) {
    if (status_.stop != StreamStop::running) return 0;
    if (!started_) {
        started_ = true;
        if (!startStream()) return 0;
    }
    std::size_t produced = 0;
    while (produced < out.size()) {
        if (!haveInput()) break;
        const std::uint8_t* in = file_.data() + next_;
        const auto inSize = static_cast<uInt>(std::min(dataEnd_ - next_, largestZlibStep));
        const auto outSize = static_cast<uInt>(std::min(out.size() - produced, largestZlibStep));
        z_.next_in = const_cast<Bytef*>(in);
        z_.avail_in = inSize;
        z_.next_out = out.data() + produced;
        z_.avail_out = outSize;
        const int ret = inflate(&z_, Z_NO_FLUSH);
        const std::size_t consumed = inSize - z_.avail_in;
        const std::size_t written = outSize - z_.avail_out;
        keepInput(in, consumed);
        next_ += consumed;
        if (written > 0) adler_ = adler32_z(adler_, out.data() + produced, written);
        produced += written;
        if (ret == Z_STREAM_END) {
            checkAdler();
            break;
        }
        if (ret == Z_MEM_ERROR) {
            stopWith(StreamStop::outOfMemory);
            break;
        }
        // Input and room for output were both there, so no progress means a fault too.
        if (ret == Z_DATA_ERROR || (consumed == 0 && written == 0)) {
            // Bulk inflate may hand back bytes it had already looked at to find the fault; the
            // replay gets all it was given, so it finds the fault too.
            keepInput(in + consumed, inSize - consumed);
            status_ = {StreamStop::corruptDeflate, deflateFaultOffset(deflateInput_, z_.total_in)};
            break;
        }
    }
    return produced;
}

Result<std::size_t> IdatStream::finish() { return finishChunk(file_, chunk_); }

}  // namespace photocap::imaging::png
