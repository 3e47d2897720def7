/*
 * Looks a field up by name; the pointer returned leads into the record's own map and must not
 * outlive it.
 */
#include "metadata/exif_record.hpp"

#include "metadata/metadata_errors.hpp"
#include "metadata/quoted_text.hpp"

namespace photocap::metadata {

Result<const TagValue*> ExifRecord::lookup(std::string_view name) const {
    const auto found = fields_.find(name);
    if (found == fields_.end()) return metadataFailure(MetadataError::notPresent, {quotedText(name)});
    return &found->second;
}

}  // namespace photocap::metadata
