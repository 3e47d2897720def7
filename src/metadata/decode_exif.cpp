// decodeExif: from the TIFF stream's directories to the record's named fields.

#include "metadata/decode_exif.hpp"

#include <array>
#include <string>
#include <vector>

#include "metadata/field_names.hpp"
#include "metadata/field_type_traits.hpp"
#include "metadata/metadata_errors.hpp"
#include "metadata/tag_value_decoding.hpp"
#include "metadata/tiff_stream.hpp"
#include "metadata/tiff_stream_input.hpp"

namespace photocap::metadata {
namespace {


// The named entries loaded so far, still as locations in the stream; a later entry of the same
// name replaces the earlier one.
class FieldLocations {
public:
    void load(const Directory& directory, DirectoryKind kind) {
        for (const auto& entry : directory.entries) {
            if (auto name = fieldName(kind, entry.tagId)) fields_.insert_or_assign(std::string(*name), entry);
        }
    }

    const EntryLocation* find(std::string_view name) const {
        const auto found = fields_.find(name);
        return found == fields_.end() ? nullptr : &found->second;
    }

    const std::map<std::string, EntryLocation, std::less<>>& all() const { return fields_; }

private:
    std::map<std::string, EntryLocation, std::less<>> fields_;
};

struct SubDirectoryStep {
    std::string_view pointerName;
    DirectoryKind kind;
    MetadataError stage;
};

// In this order: the Interoperability pointer normally comes from the Exif sub-directory.
constexpr std::array<SubDirectoryStep, 3> subDirectorySteps{{
    {fieldNames::exifPointer, DirectoryKind::exif, MetadataError::loadingExifSubIfd},
    {fieldNames::gpsPointer, DirectoryKind::gps, MetadataError::loadingGpsSubIfd},
    {fieldNames::interoperabilityPointer, DirectoryKind::interoperability, MetadataError::loadingInteroperabilitySubIfd},
}};

// Loads one sub-directory's entries, or gives the text of why it could not be read. A missing or
// non-integer pointer skips the step silently.
Result<> loadSubDirectory(const TiffStream& stream, const SubDirectoryStep& step, FieldLocations& fields) {
    const EntryLocation* pointer = fields.find(step.pointerName);
    if (pointer == nullptr || valueClassOf(pointer->fieldType) != ValueClass::integer) return {};

    const std::int64_t offset = firstInteger(pointer->fieldType, stream.valueBytes(*pointer), stream.byteOrder());
    const std::string name(step.pointerName);
    if (offset < 0) return metadataFailure(MetadataError::subIfdNegativeSeek, {name});
    auto directory = stream.readDirectory(static_cast<std::uint64_t>(offset));
    if (!directory) return metadataFailure(MetadataError::subIfdDecode, {name, directory.error().text});
    fields.load(*directory, step.kind);
    return {};
}

// Every step is tried; the failures are gathered into one text, each ending with a line feed and
// separated from the next by one more.
Result<> loadSubDirectories(const TiffStream& stream, FieldLocations& fields) {
    std::string failures;
    for (const auto& step : subDirectorySteps) {
        auto loaded = loadSubDirectory(stream, step, fields);
        if (loaded) continue;
        if (!failures.empty()) failures.push_back('\n');
        failures.append(metadataErrorText(step.stage, {loaded.error().text})).push_back('\n');
    }
    if (!failures.empty()) return fail(std::move(failures));
    return {};
}

Result<ExifRecord::Fields> copyOutValues(const TiffStream& stream, const FieldLocations& locations) {
    std::uint64_t total = 0;
    for (const auto& [name, entry] : locations.all()) total += entry.valueLength;
    if (total > maxFieldValueBytes) {
        return metadataFailure(MetadataError::valuesTooLarge, {std::to_string(maxFieldValueBytes >> 20)});
    }
    ExifRecord::Fields fields;
    for (const auto& [name, entry] : locations.all()) fields.emplace(name, stream.tagValue(entry));
    return fields;
}

}  // namespace

Result<ExifRecord> decodeExif(ByteSource& input) {
    auto bytes = readTiffStream(input);
    if (!bytes) return std::unexpected(bytes.error());
    auto stream = TiffStream::open(std::move(*bytes));
    if (!stream) return metadataFailure(MetadataError::decodeFailed, {stream.error().text});
    // The whole chain is read before any field is named, so a fault in IFD1 or beyond fails the
    // decoding even when IFD0 is sound.
    auto chain = stream->readMainChain();
    if (!chain) return metadataFailure(MetadataError::decodeFailed, {chain.error().text});
    if (chain->empty()) return metadataFailure(MetadataError::noDirectory);

    FieldLocations locations;
    locations.load((*chain)[0], DirectoryKind::ifd0);
    if (chain->size() > 1) locations.load((*chain)[1], DirectoryKind::ifd1);
    if (auto loaded = loadSubDirectories(*stream, locations); !loaded) return std::unexpected(loaded.error());

    auto fields = copyOutValues(*stream, locations);
    if (!fields) return std::unexpected(fields.error());
    return ExifRecord(std::move(*fields));
}

}  // namespace photocap::metadata
