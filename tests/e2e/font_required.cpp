// Every end-to-end run copies the caption font into its working folder: without it, each test
// reports the missing font as the other data-dependent tests do, not as a file-system exception.
// GoogleTest counts a failure in an environment's SetUp as no test's, so a build that requires
// the data ends the test program with status 1 and the message instead.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/test_data.hpp"

namespace photocap::testing {
namespace {

class FontRequired : public ::testing::Environment {
public:
    void SetUp() override {
        const auto missing = missingTestData(fontPath());
        if (!missing) return;
        if (testDataRequired()) {
            std::fprintf(stderr, "%s\n", missing->c_str());
            std::exit(1);
        }
        GTEST_SKIP() << *missing;
    }
};

const auto* const fontRequired = ::testing::AddGlobalTestEnvironment(new FontRequired);

}  // namespace
}  // namespace photocap::testing
