#pragma once
// The decoded EXIF record of one photo: a table from field name to tag value.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "error.hpp"
#include "metadata/tag_value.hpp"

namespace photocap::metadata {

class ExifRecord {
public:
    using Fields = std::map<std::string, TagValue, std::less<>>;

    explicit ExifRecord(Fields fields) : fields_(std::move(fields)) {}

    // Exact, case-sensitive match on the whole name; "exif: tag %q is not present" otherwise.
    Result<const TagValue*> lookup(std::string_view name) const;

    const Fields& fields() const { return fields_; }

private:
    Fields fields_;
};

}  // namespace photocap::metadata
