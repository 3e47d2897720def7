#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "platform/files.hpp"
#include "platform/listing.hpp"
#include "platform/local_zone.hpp"
#include "platform/system_text.hpp"

namespace photocap::platform {
namespace {
namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "photocap-platform-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(Listing, NamesEveryEntryButDotsAndCountsOnlyRealFoldersAsFolders) {
    TempFolder dir;
    fs::create_directory(dir.path() / "sub");
    std::ofstream(dir.path() / "photo.jpg") << "x";
    std::ofstream(dir.path() / ".hidden") << "x";
    fs::create_directory_symlink(dir.path() / "sub", dir.path() / "link-to-folder");
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");

    auto entries = listFolder(dir.path().string() + "/");
    ASSERT_TRUE(entries) << entries.error().text;
    std::map<std::string, bool> seen;
    for (const auto& e : *entries) seen[e.name] = e.isFolder;
    EXPECT_EQ(seen, (std::map<std::string, bool>{{".hidden", false}, {"dangling", false},
                                                  {"link-to-folder", false}, {"photo.jpg", false},
                                                  {"sub", true}}));
}

TEST(Listing, AMissingFolderFailsAtOpen) {
    auto entries = listFolder("/nonexistent-photocap/");
    ASSERT_FALSE(entries);
    EXPECT_EQ(entries.error().text, "open /nonexistent-photocap/: No such file or directory");
}

TEST(Files, ReadToEndAndCreateAlwaysReplaces) {
    TempFolder dir;
    const std::string path = (dir.path() / "f").string();
    std::ofstream(path) << "old content that is long";
    {
        auto out = OutputFile::create(path);
        ASSERT_TRUE(out) << out.error().text;
        const std::uint8_t bytes[] = {'n', 'e', 'w'};
        ASSERT_TRUE(out->write(bytes));
    }
    auto in = InputFile::open(path);
    ASSERT_TRUE(in);
    auto all = in->readToEnd();
    ASSERT_TRUE(all);
    EXPECT_EQ(std::string(all->begin(), all->end()), "new");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());
}

TEST(Files, ErrorTextsNameTheOperationAndThePath) {
    TempFolder dir;
    const std::string folder = dir.path().string();
    auto missing = InputFile::open(folder + "/missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "open " + folder + "/missing: No such file or directory");

    auto asFile = InputFile::open(folder);
    ASSERT_TRUE(asFile);  // a folder opens for reading on POSIX, and fails at the first read
    auto read = asFile->readToEnd();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text, "read " + folder + ": Is a directory");

    auto intoFolder = OutputFile::create(folder);
    ASSERT_FALSE(intoFolder);
    EXPECT_EQ(intoFolder.error().text, "open " + folder + ": is a directory");

    auto full = OutputFile::create("/dev/full");
    ASSERT_TRUE(full);
    const std::uint8_t byte = 0;
    auto written = full->write({&byte, 1});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text, "write /dev/full: No space left on device");
}

TEST(SystemText, IsTheSystemsMessage) {
    EXPECT_EQ(systemErrorText(ENOENT), "No such file or directory");
    EXPECT_FALSE(systemErrorText(99999).empty());
}

TEST(LocalZone, GivesTheOffsetAndAbbreviationInForceAtThatWallClockTime) {
    struct Case {
        const char* tz;
        CivilTime when;
        int offset;
        const char* abbreviation;
    };
    const Case cases[] = {
        {"Europe/Berlin", {2021, 5, 22, 14, 3, 11}, 120, "CEST"},
        {"Europe/Berlin", {2021, 1, 22, 14, 3, 11}, 60, "CET"},
        {"UTC", {2021, 5, 22, 14, 3, 11}, 0, "UTC"},
        {"America/Los_Angeles", {2020, 7, 1, 0, 0, 0}, -420, "PDT"},
        {"Asia/Kolkata", {2000, 1, 1, 0, 0, 0}, 330, "IST"},
    };
    const char* saved = std::getenv("TZ");
    const std::string restore = saved ? saved : "";
    for (const auto& c : cases) {
        ::setenv("TZ", c.tz, 1);
        const ZoneOffset zone = zoneAt(c.when);
        EXPECT_EQ(zone.offsetMinutes, c.offset) << c.tz;
        EXPECT_EQ(zone.abbreviation, c.abbreviation) << c.tz;
    }
    if (saved) ::setenv("TZ", restore.c_str(), 1);
    else ::unsetenv("TZ");
}

}  // namespace
}  // namespace photocap::platform

namespace photocap::platform {
namespace {

TEST(Files, ReadToEndRefusesAFileLongerThanItsLimit) {
    TempFolder dir;
    const std::string path = (dir.path() / "big").string();
    std::ofstream(path) << std::string(1000, 'x');
    auto exact = InputFile::open(path)->readToEnd(1000);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->size(), 1000u);
    auto over = InputFile::open(path)->readToEnd(999);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text, "read " + path + ": file larger than 999 bytes");
    // A pipe has no size to check first: the limit holds while reading.
    auto stream = InputFile::open("/dev/zero")->readToEnd(1 << 20);
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().text, "read /dev/zero: file larger than 1048576 bytes");
}

}  // namespace
}  // namespace photocap::platform
