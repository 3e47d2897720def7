#include "support/test_data.hpp"

namespace photocap::testing {
namespace fs = std::filesystem;

fs::path corpusFolder() { return fs::path(PHOTOCAP_SHARED_DIR) / "corpus"; }
fs::path pngSuiteFolder() { return fs::path(PHOTOCAP_SHARED_DIR) / "pngsuite"; }
fs::path fontPath() { return PHOTOCAP_FONT_PATH; }

bool testDataRequired() { return PHOTOCAP_REQUIRE_TEST_DATA != 0; }

std::optional<std::string> missingTestData(const fs::path& path) {
    std::error_code ignored;
    if (fs::exists(path, ignored)) return std::nullopt;
    const std::string how = path == fontPath()
                                ? "bash scripts/setup fetches the font"
                                : "the shared folder sits next to the checkout; PHOTOCAP_SHARED_DIR names another";
    return "missing test data: " + path.string() + " (" + how + ")";
}

}  // namespace photocap::testing
