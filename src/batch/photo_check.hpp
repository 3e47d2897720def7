#pragma once
// One photo taken through every stage of the run that can refuse it, in the run's order, with
// nothing written anywhere: the metadata stage and the report texts, the decoded picture, its
// captions, and the export's own refusals (the output name, a picture without pixels). The PNG is
// not encoded, and no canvas of the whole picture is kept: a JPEG's rows go as they are decoded,
// and the captions are drawn into the rows they can reach.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "error.hpp"
#include "imaging/font/font.hpp"

namespace photocap::batch {

// The failure the run would stop at for the photo `inputDirectory` + `name`, its output being
// `outputDirectory` + `name`; nothing when the run would write it. `holds` is told the bytes the
// check holds for the photo from then on, each time that changes, before it holds more; UINT64_MAX
// while a PNG picture of a size not yet known is decoded whole.
std::optional<Error> checkPhoto(const std::string& inputDirectory, const std::string& outputDirectory,
                                const std::string& name, const imaging::Font& ttffont,
                                const std::function<void(std::uint64_t)>& holds);

}  // namespace photocap::batch
