#pragma once
// The one display text of a tag value, as the photo report and the captions show it: the value
// as stored, numbers without units or scaling, rationals undivided.

#include <string>

#include "metadata/tag_value.hpp"

namespace photocap::metadata {

// Never fails. Text and undefined values: their printable bytes between double quotes (""
// when what is left is not valid UTF-8). Numbers: [a,b,...]; a single number shows bare, a
// single rational as "n/d".
std::string tagValueText(const TagValue& value);

}  // namespace photocap::metadata
