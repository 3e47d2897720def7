#pragma once
// The test data that does not live in the checkout: the camera corpus and the PNG suite in the
// shared folder, and the caption font that scripts/setup fetches. A test that needs a missing one
// skips, so a checkout without them still tests everything else; a build configured with
// PHOTOCAP_REQUIRE_TEST_DATA=ON (as CI is) fails such a test instead, naming what is missing.
//
//   TEST(Corpus, ...) {
//       PHOTOCAP_NEED_TEST_DATA(corpusFolder());
//       ...
//   }

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace photocap::testing {

// The whole file; throws when it cannot be read.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
// Makes or replaces the file with these bytes; throws when it cannot be written.
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The names of a folder's entries, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

std::filesystem::path corpusFolder();
std::filesystem::path pngSuiteFolder();
std::filesystem::path fontPath();

// Whether this build fails tests whose data is missing instead of skipping them.
bool testDataRequired();

// "missing test data: <path> (...how to get it)", or nothing when the path exists.
std::optional<std::string> missingTestData(const std::filesystem::path& path);

}  // namespace photocap::testing

// Skips the test, or fails it in a build that requires the data, when `path` does not exist.
#define PHOTOCAP_NEED_TEST_DATA(path)                                                   \
    do {                                                                                \
        if (const auto missing_ = ::photocap::testing::missingTestData(path)) {         \
            if (::photocap::testing::testDataRequired()) FAIL() << *missing_;           \
            GTEST_SKIP() << *missing_;                                                  \
        }                                                                               \
    } while (false)
