#pragma once
// Horizontal kerning pairs from the first subtable of the kern table.

#include <cstdint>

#include "error.hpp"
#include "byte_view.hpp"
#include "imaging/font/character_map.hpp"

namespace photocap::imaging {

class KerningTable {
public:
    KerningTable() = default;

    // Runs the kern checks; an empty view (no kern table) gives a table without pairs.
    static Result<KerningTable> read(ByteView kern);

    // The pair's value in font units, 0 for a pair that is not listed.
    std::int16_t kerning(GlyphIndex left, GlyphIndex right) const;

private:
    ByteView kern_;
    // Pairs that lie wholly inside the table; a cut-off tail is treated as not listed.
    std::uint32_t pairCount_ = 0;
};

}  // namespace photocap::imaging
