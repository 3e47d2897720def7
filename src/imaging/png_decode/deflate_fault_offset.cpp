#include "imaging/png_decode/deflate_fault_offset.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace photocap::imaging::png {
namespace {

// Bulk inflate reads ahead by a few bytes at most; stopping this far short of where it failed
// leaves the fault for the byte-at-a-time replay to find.
constexpr std::uint64_t replayMargin = 64;

class Replay {
public:
    Replay() { ready_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
    ~Replay() {
        if (ready_) inflateEnd(&z_);
    }
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    bool ready() const { return ready_; }
    std::uint64_t consumed() const { return z_.total_in; }

    // Inflates all of `bytes`; false once inflate stops on a fault (or the stream ends).
    bool feed(const std::uint8_t* bytes, std::size_t size) {
        z_.next_in = const_cast<Bytef*>(bytes);
        z_.avail_in = static_cast<uInt>(size);
        while (z_.avail_in > 0) {
            // The output is not needed; inflate keeps its own window.
            z_.next_out = scratch_.data();
            z_.avail_out = static_cast<uInt>(scratch_.size());
            const uInt before = z_.avail_in;
            const int ret = inflate(&z_, Z_NO_FLUSH);
            if (ret != Z_OK && ret != Z_BUF_ERROR) return false;
            if (z_.avail_in == before && z_.avail_out == scratch_.size()) return false;
        }
        return true;
    }

private:
    z_stream z_{};
    bool ready_ = false;
    std::array<std::uint8_t, 32768> scratch_{};
};

}  // namespace

std::uint64_t deflateFaultOffset(const std::vector<std::span<const std::uint8_t>>& input,
                                 std::uint64_t consumedAtFault) {
    Replay replay;
    if (!replay.ready()) return consumedAtFault;
    const std::uint64_t bulk = consumedAtFault > replayMargin ? consumedAtFault - replayMargin : 0;
    std::uint64_t fed = 0;
    for (std::span<const std::uint8_t> piece : input) {
        std::size_t i = 0;
        while (i < piece.size() && fed < bulk) {
            const std::uint64_t room = bulk - fed;
            const std::size_t step =
                static_cast<std::size_t>(std::min<std::uint64_t>({room, piece.size() - i, std::uint64_t{1} << 30}));
            if (!replay.feed(piece.data() + i, step)) return replay.consumed();
            i += step;
            fed += step;
        }
        for (; i < piece.size(); ++i, ++fed) {
            if (!replay.feed(piece.data() + i, 1)) return replay.consumed();
        }
    }
    return consumedAtFault;
}

}  // namespace photocap::imaging::png
