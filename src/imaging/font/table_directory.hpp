#pragma once
// Finding the font's tables: the offset table of a single font or of the first font of a
// collection, and the records of the fifteen tables this reader knows.

#include <array>
#include <cstdint>

#include "error.hpp"
#include "byte_view.hpp"

namespace photocap::imaging {

enum class TableTag {
    os2, cmap, cvt, fpgm, glyf, hdmx, head, hhea, hmtx, kern, loca, maxp, name, prep, vmtx,
};
inline constexpr std::size_t recognisedTableCount = 15;

// Where a table lies in the font data. An absent table has length 0.
struct TableRange {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

struct TableDirectory {
    std::array<TableRange, recognisedTableCount> tables{};

    TableRange operator[](TableTag tag) const { return tables[static_cast<std::size_t>(tag)]; }
};

// Runs the checks on the file and collection headers and on the table records. Records with
// other tags are skipped unchecked; when a tag occurs twice, the later record counts.
Result<TableDirectory> readTableDirectory(ByteView data);

}  // namespace photocap::imaging
