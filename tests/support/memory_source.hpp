#pragma once
// In-memory byte sources for the metadata tests: whole or in small reads, counting what is read,
// or failing after a given number of bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "byte_stream.hpp"

namespace photocap::testing {

class MemorySource final : public ByteSource {
public:
    // `chunk` caps every read, to show that results do not depend on how reads are split.
    explicit MemorySource(std::vector<std::uint8_t> data, std::size_t chunk = SIZE_MAX)
        : data_(std::move(data)), chunk_(chunk) {}

    // From this position on, a read fails with `text` instead of delivering bytes.
    MemorySource& failAt(std::size_t position, std::string text) {
        failAt_ = position;
        failure_ = std::move(text);
        return *this;
    }

    Result<std::size_t> read(std::span<std::uint8_t> buffer) override {
        ++reads_;
        if (failAt_ && position_ >= *failAt_) return fail(failure_);
        std::size_t n = std::min({buffer.size(), data_.size() - position_, chunk_});
        if (failAt_) n = std::min(n, *failAt_ - position_);
        std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(position_), n, buffer.begin());
        position_ += n;
        if (n == 0) ++readsAtEnd_;
        return n;
    }

    std::size_t bytesRead() const { return position_; }
    std::size_t reads() const { return reads_; }
    std::size_t readsAtEnd() const { return readsAtEnd_; }

private:
    std::vector<std::uint8_t> data_;
    std::size_t chunk_;
    std::size_t position_ = 0;
    std::size_t reads_ = 0;
    std::size_t readsAtEnd_ = 0;
    std::optional<std::size_t> failAt_;
    std::string failure_;
};

}  // namespace photocap::testing
