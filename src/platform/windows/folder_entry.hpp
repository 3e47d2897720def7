#pragma once
// Whether a listed entry counts as a folder, from the attributes and the reparse tag that the
// find data carries for it. A plain function of the two, so every combination can be tested
// without making such entries.

#include <cstdint>

namespace photocap::platform {

// A folder is skipped by the run. Links and junctions to folders carry the directory attribute
// too, yet go through the run as photos; a folder that is a reparse point of any other kind
// (placeholders of cloud files, deduplicated or container folders) is still a folder.
bool isFolderEntry(std::uint32_t attributes, std::uint32_t reparseTag);

}  // namespace photocap::platform
