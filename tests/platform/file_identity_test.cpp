// A file's identity tells every change of its contents apart, in place or not, even one that puts
// its modification time back; an open file and the name that led to it are the same file.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/file_identity.hpp"
#include "platform/files.hpp"
#include "support/temp_folder.hpp"

namespace photocap::platform {
namespace {
namespace fs = std::filesystem;

using testing::TempFolder;

void writeText(const fs::path& path, const std::string& text, std::ios::openmode mode = std::ios::trunc) {
    std::ofstream file(path, std::ios::binary | std::ios::out | mode);
    file << text;
}

TEST(FileIdentity, EveryChangeOfTheContentsShows) {
    struct Case {
        const char* change;
        std::function<void(const fs::path&)> apply;
        bool shows;
    };
    const Case cases[] = {
        {"none", [](const fs::path&) {}, false},
        {"rewritten in place", [](const fs::path& p) { writeText(p, "other contents, longer"); }, true},
        {"same size, time put back",
         [](const fs::path& p) {
             const auto modified = fs::last_write_time(p);
             writeText(p, "photo contents!");
             fs::last_write_time(p, modified);
         },
         true},
        {"truncated", [](const fs::path& p) { fs::resize_file(p, 4); }, true},
        {"appended to", [](const fs::path& p) { writeText(p, "more", std::ios::app); }, true},
        {"replaced",
         [](const fs::path& p) {
             writeText(p.string() + ".new", "photo contents.");
             fs::rename(p.string() + ".new", p);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const TempFolder folder;
        const fs::path photo = folder.path() / "photo.jpg";
        writeText(photo, "photo contents.");
        fs::last_write_time(photo, fs::file_time_type::clock::now() - std::chrono::hours(1));
        // Past the tick of the last change, so that the next one gets stamps of its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Closed before the change: Windows replaces no file that is open.
        const auto before = [&] {
            const auto opened = InputFile::open(photo.string());
            return opened ? identityOf(*opened) : std::nullopt;
        }();
        ASSERT_TRUE(before.has_value());
        EXPECT_EQ(identityOf(photo.string()), before);
        EXPECT_TRUE(laterChangesShow(*before));
        c.apply(photo);
        EXPECT_EQ(identityOf(photo.string()) != before, c.shows);
    }
}

// Only a change within the clock tick still running may be followed by one under the same stamps;
// a modification time ahead of the clock, as a copy from a camera set ahead keeps it, is no change.
TEST(FileIdentity, OnlyAChangeWithinTheClockTickMayGoUnseen) {
    const TempFolder folder;
    const fs::path photo = folder.path() / "photo.jpg";
    writeText(photo, "photo contents.");
    fs::last_write_time(photo, fs::file_time_type::clock::now() + std::chrono::hours(24));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto settled = identityOf(photo.string());
    ASSERT_TRUE(settled.has_value());
    EXPECT_TRUE(laterChangesShow(*settled));
    // Looked at at once; a busy machine may hold the test past the tick now and then, not each time.
    bool seenUnsettled = false;
    for (int attempt = 0; attempt < 20 && !seenUnsettled; ++attempt) {
        writeText(photo, "photo contents, " + std::to_string(attempt));
        const auto fresh = identityOf(photo.string());
        ASSERT_TRUE(fresh.has_value());
        seenUnsettled = !laterChangesShow(*fresh);
    }
    EXPECT_TRUE(seenUnsettled);
    EXPECT_FALSE(identityOf(folder.path().string() + "/missing.jpg").has_value());
}

}  // namespace
}  // namespace photocap::platform
