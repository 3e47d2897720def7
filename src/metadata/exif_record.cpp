#include "metadata/exif_record.hpp"

#include "metadata/exif_failure_texts.hpp"

namespace photocap::metadata {

Result<const TagValue*> ExifRecord::lookup(std::string_view name) const {
    const auto found = fields_.find(name);
    if (found == fields_.end()) return fail(notPresentText(name));
    return &found->second;
}

}  // namespace photocap::metadata
