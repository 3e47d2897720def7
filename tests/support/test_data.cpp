/*
 * Reads and writes whole files for the tests, with a failed open or write thrown as an exception,
 * and gives the places of the shared test data and the font.
 */
#include "support/test_data.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace photocap::testing {
namespace fs = std::filesystem;

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing forces buffered bytes out, so a failed open, a failed write and a full disk all
    // show here; the destructor would hide the error.
    if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so sorting makes lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

fs::path corpusFolder() { return fs::path(PHOTOCAP_SHARED_DIR) / "corpus"; }
fs::path pngSuiteFolder() { return fs::path(PHOTOCAP_SHARED_DIR) / "pngsuite"; }
fs::path fontPath() { return PHOTOCAP_FONT_PATH; }

bool testDataRequired() { return PHOTOCAP_REQUIRE_TEST_DATA != 0; }

std::optional<std::string> missingTestData(const fs::path& path) {
    std::error_code ignored;
    // With the error code overload, a path that cannot be examined counts as missing instead of
    // throwing.
    if (fs::exists(path, ignored)) return std::nullopt;
    const std::string how = path == fontPath()
                                ? "bash scripts/setup fetches the font"
                                : "the shared folder sits next to the checkout; PHOTOCAP_SHARED_DIR names another";
    return "missing test data: " + path.string() + " (" + how + ")";
}

}  // namespace photocap::testing
