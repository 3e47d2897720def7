/*
 * Keeps the unread bytes of a source in the window from begin_ to end_ of a fixed buffer. Peeking
 * and byte-wise searching refill that window, while the bulk reads empty it first and then read
 * straight into the caller's memory, which keeps the bytes in order. Both paths share ended_, so a
 * source that has reported its end is not read again by either.
 */
#include "metadata/buffered_input.hpp"

#include <algorithm>
#include <cstring>

namespace photocap::metadata {

Result<bool> BufferedInput::refill() {
    if (ended_) return false;
    // An empty window restarts at the front, giving the read the whole buffer; unread bytes are
    // moved only when no room is left behind them.
    if (begin_ == end_) {
        begin_ = end_ = 0;
    } else if (end_ == buffer_.size()) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, buffered());
        end_ -= begin_;
        begin_ = 0;
    }
    auto got = source_.read(std::span(buffer_).subspan(end_));
    if (!got) return std::unexpected(got.error());
    if (*got == 0) {
        ended_ = true;
        return false;
    }
    end_ += *got;
    return true;
}

Result<std::span<const std::uint8_t>> BufferedInput::peek(std::size_t count) {
    count = std::min(count, buffer_.size());
    while (buffered() < count) {
        // Makes room for the whole request behind begin_. With begin_ 4090, end_ 4096 and count
        // 10, the 6 unread bytes move to the front and the refill can add up to 4090. The returned
        // span points into the buffer, so it holds only until a later call refills or moves it.
        if (begin_ + count > buffer_.size()) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, buffered());
            end_ -= begin_;
            begin_ = 0;
        }
        auto more = refill();
        if (!more) return std::unexpected(more.error());
        if (!*more) break;
    }
    return std::span<const std::uint8_t>(buffer_).subspan(begin_, std::min(count, buffered()));
}

Result<std::optional<std::uint8_t>> BufferedInput::nextByte() {
    if (begin_ == end_) {
        auto more = refill();
        if (!more) return std::unexpected(more.error());
        if (!*more) return std::optional<std::uint8_t>{};
    }
    return std::optional<std::uint8_t>{buffer_[begin_++]};
}

Result<bool> BufferedInput::skipPast(std::uint8_t value) {
    for (;;) {
        const auto* first = buffer_.data() + begin_;
        const auto* last = buffer_.data() + end_;
        const auto* found = std::find(first, last, value);
        if (found != last) {
            begin_ = static_cast<std::size_t>(found - buffer_.data()) + 1;
            return true;
        }
        // Nothing in the window matched, so all of it is consumed before the refill.
        begin_ = end_;
        auto more = refill();
        if (!more) return std::unexpected(more.error());
        if (!*more) return false;
    }
}

Result<std::size_t> BufferedInput::readFull(std::span<std::uint8_t> out) {
    const std::size_t fromBuffer = std::min(out.size(), buffered());
    std::memcpy(out.data(), buffer_.data() + begin_, fromBuffer);
    begin_ += fromBuffer;
    std::size_t filled = fromBuffer;
    while (filled < out.size() && !ended_) {
        auto got = source_.read(out.subspan(filled));
        if (!got) return std::unexpected(got.error());
        if (*got == 0) ended_ = true;
        filled += *got;
    }
    return filled;
}

Result<BufferedInput::RestRead> BufferedInput::appendRest(std::vector<std::uint8_t>& out,
                                                           std::size_t limit) {
    constexpr std::size_t firstChunk = 64 * 1024;
    const std::size_t fromBuffer = buffered();
    // Refused before anything is copied: out and the window stay as they were.
    if (out.size() + fromBuffer > limit) return RestRead::tooLarge;
    out.insert(out.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
               buffer_.begin() + static_cast<std::ptrdiff_t>(end_));
    begin_ = end_;

    // From here filled counts the real bytes, while out may be longer as room for the next read;
    // each exit trims it back.
    std::size_t filled = out.size();
    while (!ended_) {
        if (filled > limit) {
            out.resize(filled);
            return RestRead::tooLarge;
        }
        if (filled == out.size()) {
            // Doubling keeps the number of reads logarithmic; one byte past the limit is enough
            // to tell that the input is too large.
            const std::size_t grow = std::min(std::max(filled, firstChunk), limit + 1 - filled);
            out.resize(filled + grow);
        }
        auto got = source_.read(std::span(out).subspan(filled));
        if (!got) {
            out.resize(filled);
            return std::unexpected(got.error());
        }
        if (*got == 0) ended_ = true;
        filled += *got;
    }
    out.resize(filled);
    return filled > limit ? RestRead::tooLarge : RestRead::complete;
}

}  // namespace photocap::metadata
