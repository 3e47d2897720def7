// Decodes fuzzed input as a photo's EXIF record, then asks for everything the batch run asks for.
// The input is decoded twice, once handed over whole and once in small reads, and both must give
// the same result: the buffered reader must not depend on how the source splits its data.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "byte_stream.hpp"
#include "metadata/decode_exif.hpp"
#include "metadata/shooting_time.hpp"
#include "metadata/shooting_time_text.hpp"
#include "metadata/tag_value_text.hpp"

namespace {

class MemorySource final : public photocap::ByteSource {
public:
    MemorySource(std::span<const std::uint8_t> data, std::size_t chunk) : data_(data), chunk_(chunk) {}
    photocap::Result<std::size_t> read(std::span<std::uint8_t> buffer) override {
        const std::size_t n = std::min({buffer.size(), data_.size(), chunk_});
        std::copy_n(data_.begin(), n, buffer.begin());
        data_ = data_.subspan(n);
        return n;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t chunk_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace metadata = photocap::metadata;
    const std::span<const std::uint8_t> input(data, size);

    MemorySource whole(input, size + 1);
    auto record = metadata::decodeExif(whole);
    MemorySource pieces(input, 7);
    auto again = metadata::decodeExif(pieces);
    if (record.has_value() != again.has_value()) std::abort();
    if (!record) {
        if (record.error().text != again.error().text) std::abort();
        return 0;
    }
    if (record->fields().size() != again->fields().size()) std::abort();

    if (auto time = metadata::shootingTime(*record)) (void)metadata::shootingTimeText(*time);
    for (const char* name : {"Model", "Make", "FNumber", "FocalLengthIn35mmFilm", "ISOSpeedRatings"}) {
        if (auto value = record->lookup(name)) (void)metadata::tagValueText(**value);
    }
    for (const auto& [name, value] : record->fields()) {
        if (metadata::tagValueText(value) != metadata::tagValueText(again->fields().at(name))) std::abort();
    }
    return 0;
}
