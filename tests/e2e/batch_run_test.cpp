// The binary run as a user runs it: from a working folder inside a folder of photos.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/picture/png_signature.hpp"
#include "support/run_tool.hpp"

namespace photocap::testing {
namespace {
namespace fs = std::filesystem;

// Runs the built tool over throwaway folders of photos and compares its exit status, its two
// output streams and the output folder with what a user should see. The demo photos are made by a
// separate program on first use, shared by the tests that copy them, and removed after the last
// test. A test fills a PhotoTree, calls run() and holds the result against demoReport(), the known
// report of a demo photo. Failure lines begin with a time stamp that changes from run to run, so
// most comparisons take it off first. Paths in the expected failures are relative to the working
// folder, hence their leading "../".
const std::vector<std::uint8_t> pngSignature(imaging::png::signature.begin(), imaging::png::signature.end());

// The demo photos, made once for the whole test program.
const fs::path& demoPhotos() {
    // The static's initialiser runs on the first call alone, so a run whose tests copy no demo
    // photo never starts the tool. If it throws, the static stays unset and the next call tries
    // again.
    static const fs::path folder = [] {
        // The process id keeps test programs that run at the same time out of each other's folder.
        // DemoPhotosCleanup builds the same path, so the two must change together.
        fs::path dir = fs::temp_directory_path() / ("photocap-demo-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::string command = std::string(PHOTOCAP_DEMO_TOOL) + " " + dir.string() + " >/dev/null";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("demo photos failed");
        return dir;
    }();
    return folder;
}

// Removes the demo folder after the last test. It spells the path out because calling demoPhotos()
// here would make the photos when no test had needed them. A folder that was never made, or that
// cannot be removed, is passed over through the error code and fails no test.
class DemoPhotosCleanup : public ::testing::Environment {
public:
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(fs::temp_directory_path() / ("photocap-demo-" + std::to_string(::getpid())), ignored);
    }
};
// Registered while the program's globals are set up, before the tests start. GoogleTest takes
// ownership of the object, so nothing here deletes it.
const auto* const cleanup = ::testing::AddGlobalTestEnvironment(new DemoPhotosCleanup);

// copy_file throws when the target exists, so each name can be used once in a tree.
void copyDemo(const PhotoTree& tree, const std::string& demoName, const std::string& as) {
    fs::copy_file(demoPhotos() / demoName, tree.root() / as);
}

// The report expected for a copy of a demo photo: shownName goes into the heading, demoName picks
// the metadata. A demoName other than the first two gets the P1030977.JPG report, so a new demo
// photo needs a branch of its own.
std::string demoReport(const std::string& shownName, const std::string& demoName) {
    const std::string utc = " +0000 " + utcAbbreviation() + "\n";
    if (demoName == "DSC_0412.JPG") {
        return "--------" + shownName + "--------\n2024-06-21 21:48:05" + utc + "\"NL-7 Mark II\"\n"
               "\"Nordlicht Optics\"\n\"56/10\"\n35\n200\n";
    }
    if (demoName == "IMG_2271.JPG") {
        return "--------" + shownName + "--------\n2023-09-03 10:15:42.37" + utc + "\"Kestrel Trail 45\"\n"
               "\"Kestrel\"\n\"80/10\"\n24\n[100,100]\n";
    }
    return "--------" + shownName + "--------\n2025-01-11 19:02:33" + utc + "\"Aurum X100\"\n"
           "\"Aurum Camera Co.\"\n\"18/10\"\n50\n3200\n";
}

// The size test comes first because std::equal with three iterators reads as many bytes as the
// signature has, whatever the file's length. A file of the 8 signature bytes alone does not count
// as a PNG.
bool isPng(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() > 8 && std::equal(pngSignature.begin(), pngSignature.end(), bytes.begin());
}

TEST(BatchRun, CaptionsEveryDemoPhotoInNameOrder) {
    PhotoTree tree;
    // Copied out of name order, so that a listing in order of creation would fail the comparison
    // below.
    for (const char* name : {"P1030977.JPG", "DSC_0412.JPG", "IMG_2271.JPG"}) copyDemo(tree, name, name);
    const RunResult result = tree.run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, demoReport("DSC_0412.JPG", "DSC_0412.JPG") + "Exporting...\n" +
                              demoReport("IMG_2271.JPG", "IMG_2271.JPG") + "Exporting...\n" +
                              demoReport("P1030977.JPG", "P1030977.JPG") + "Exporting...\n");
    // An output keeps its photo's name, .JPG included, though its content is a PNG.
    for (const char* name : {"P1030977.JPG", "DSC_0412.JPG", "IMG_2271.JPG"}) {
        EXPECT_TRUE(isPng(tree.readOutput(name))) << name;
    }
}

TEST(BatchRun, OrdersNamesByTheirBytes) {
    PhotoTree tree;
    const std::vector<std::string> names = {"a.jpg.png", "IMG_9.JPG", "a.jpg", "IMG_10.JPG", "Zebra.jpg"};
    for (const auto& name : names) copyDemo(tree, "P1030977.JPG", name);
    const RunResult result = tree.run();
    ASSERT_EQ(result.status, 0) << result.err;
    std::string expected;
    // '1' (0x31) comes before '9' (0x39), so IMG_10 precedes IMG_9 where a numeric order would
    // not. Capitals come before small letters ('Z' is 0x5A, 'a' is 0x61), and a name comes before
    // a longer one that it begins.
    for (const char* name : {"IMG_10.JPG", "IMG_9.JPG", "Zebra.jpg", "a.jpg", "a.jpg.png"}) {
        expected += demoReport(name, "P1030977.JPG") + "Exporting...\n";
    }
    EXPECT_EQ(result.out, expected);
}

TEST(BatchRun, OrdersNonAsciiNamesByTheirUtf8Bytes) {
    // U+FF61 is below U+1F600 in UTF-8 bytes, but above its surrogate pair in UTF-16 units: the
    // Windows listing's UTF-16 names must be ordered after conversion.
    PhotoTree tree;
    const std::vector<std::string> names = {"\xF0\x9F\x98\x80.jpg", "\xEF\xBD\xA1.jpg", "Caf\xC3\xA9.jpg", "Cafe.jpg",
                                            "\xE6\x9D\xB1\xE4\xBA\xAC.jpg"};
    for (const auto& name : names) copyDemo(tree, "P1030977.JPG", name);
    const RunResult result = tree.run();
    ASSERT_EQ(result.status, 0) << result.err;
    std::string expected;
    // The first differing bytes decide: 'e' (0x65) is below 0xC3, which puts Cafe before Café, and
    // the other three begin with 0xE6, 0xEF and 0xF0. In UTF-16 the last name begins with the unit
    // 0xD83D, below 0xFF61, and would change places with the one before it.
    for (const char* name : {"Cafe.jpg", "Caf\xC3\xA9.jpg", "\xE6\x9D\xB1\xE4\xBA\xAC.jpg", "\xEF\xBD\xA1.jpg",
                             "\xF0\x9F\x98\x80.jpg"}) {
        expected += demoReport(name, "P1030977.JPG") + "Exporting...\n";
    }
    // Redirected, the names go out as their UTF-8 bytes, unchanged.
    EXPECT_EQ(result.out, expected);
}

TEST(BatchRun, FoldersAloneGiveACleanRunOnceTheFontLoads) {
    PhotoTree tree;
    fs::create_directory(tree.root() / "holiday");
    const RunResult clean = tree.run();
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, "");
    EXPECT_EQ(clean.err, "");

    // There is still no photo to caption, so a failure now shows that the font is loaded whether
    // or not it will be used.
    fs::remove(tree.work() / "SpaceMono-Bold.ttf");
    const RunResult noFont = tree.run();
    EXPECT_EQ(noFont.status, 1);
    EXPECT_EQ(noFont.out, "");
    EXPECT_EQ(withoutTimestamp(noFont.err), "open SpaceMono-Bold.ttf: " + systemText(SystemFailure::fileNotFound) + "\n");
}

TEST(BatchRun, AFontThatCannotBeParsedStopsBeforeAnyPhoto) {
    struct Case {
        std::vector<std::uint8_t> font;
        std::string endsWith;
    };
    // The empty font fails on its length. The second has 16 bytes, enough to get past that check,
    // and is refused for its first four, "OTTO", which mark an OpenType font with CFF outlines.
    const std::vector<Case> cases = {
        {{}, "invalid TrueType format: TTF data is too short\n"},
        {{'O', 'T', 'T', 'O', 0, 9, 0, 0x80, 0, 3, 0, 0x10, 0, 0, 0, 0}, "invalid TrueType format: bad TTF version\n"},
    };
    for (const auto& c : cases) {
        PhotoTree tree;
        copyDemo(tree, "P1030977.JPG", "photo.jpg");
        // Overwrites the tree's own font. The stream is a temporary, closed at the end of this
        // statement, so the bytes are on disk before the tool starts.
        std::ofstream(tree.work() / "SpaceMono-Bold.ttf", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.font.data()), static_cast<std::streamsize>(c.font.size()));
        const RunResult result = tree.run();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.ends_with(c.endsWith)) << result.err;
        EXPECT_FALSE(fs::exists(tree.output() / "photo.jpg"));
    }
}

TEST(BatchRun, TheFirstFailureEndsTheRunAndKeepsEarlierOutput) {
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::string failure;
    };
    // The prefixes a_, b_ and c_ put the broken file between two good ones. The first two are
    // shorter than the 4 byte header: nothing read gives EOF, 3 bytes give unexpected EOF. The
    // third holds the 8 signature bytes, so its header can be read and the failure comes later,
    // without the exif prefix.
    const std::vector<Case> cases = {
        {"b_empty.jpg", {}, "exif: error reading 4 byte header, got 0, EOF\n"},
        {"b_three.jpg", {1, 2, 3}, "exif: error reading 4 byte header, got 3, unexpected EOF\n"},
        {"b_plain.png", pngSignature, "EOF\n"},
    };
    for (const auto& c : cases) {
        PhotoTree tree;
        copyDemo(tree, "P1030977.JPG", "a_first.jpg");
        tree.write(c.name, c.bytes);
        copyDemo(tree, "P1030977.JPG", "c_never.jpg");
        const RunResult result = tree.run();
        EXPECT_EQ(result.status, 1);
        // The broken photo leaves no trace on standard output, not even its heading.
        EXPECT_EQ(result.out, demoReport("a_first.jpg", "P1030977.JPG") + "Exporting...\n");
        EXPECT_EQ(withoutTimestamp(result.err), c.failure);
        EXPECT_TRUE(isPng(tree.readOutput("a_first.jpg")));
        EXPECT_FALSE(fs::exists(tree.output() / "c_never.jpg"));
    }
}

TEST(BatchRun, FailureLineCarriesTheLocalTime) {
    PhotoTree tree;
    tree.write("empty", {});
    // Taken before the run, so the hour expected is that of the start.
    const auto before = std::chrono::system_clock::now();
    const RunResult result = tree.run({}, {"TZ=Asia/Tokyo"});
    ASSERT_EQ(result.status, 1);
    // 19 characters of stamp and one space; the hour is Tokyo's (UTC+9, no daylight saving).
    ASSERT_GE(result.err.size(), 20u);
    const std::time_t t = std::chrono::system_clock::to_time_t(before);
    std::tm tokyo{};
    // Adding nine hours and reading the sum as UTC gives Tokyo's clock without touching the test's
    // own time zone: 20:30 UTC becomes 05:30, hour "05".
    const std::time_t shifted = t + 9 * 3600;
    gmtime_r(&shifted, &tokyo);
    char hour[3];
    std::snprintf(hour, sizeof hour, "%02d", tokyo.tm_hour);
    // The date takes 10 characters and a space follows, so the hour stands at offset 11. The size
    // assertion above keeps substr from throwing on a short line.
    EXPECT_EQ(result.err.substr(11, 2), hour);
    EXPECT_EQ(withoutTimestamp(result.err), "exif: error reading 4 byte header, got 0, EOF\n");
}

TEST(BatchRun, HiddenFilesAndLinksToFoldersAreTreatedAsPhotos) {
    {
        PhotoTree tree;
        // Five bytes are enough for the 4 byte header, so the failure is a plain EOF. '.' sorts
        // before 'p', which makes this the first file and leaves photo.jpg without a report.
        tree.write(".thumbnails.db", {'x', 'x', 'x', 'x', 'x'});
        copyDemo(tree, "P1030977.JPG", "photo.jpg");
        const RunResult result = tree.run();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(withoutTimestamp(result.err), "EOF\n");
    }
    {
        PhotoTree tree;
        // A real folder is passed over, as the test of folders alone shows; a link to one is not,
        // and fails once the tool tries to read it as a photo.
        fs::create_directory_symlink(tree.work(), tree.root() / "link");
        const RunResult result = tree.run();
        EXPECT_EQ(result.status, 1);
        // POSIX opens a folder for reading and fails at the first read; Windows refuses the open.
        EXPECT_EQ(withoutTimestamp(result.err),
                  toolIsWindows() ? "open ../link: " + systemText(SystemFailure::accessDenied) + "\n"
                                  : "exif: error reading 4 byte header, got 0, read ../link: Is a directory\n");
    }
}

TEST(BatchRun, AnEntryGoneAfterTheListingStopsAtItsOpen) {
    // A dangling link is listed like any file but cannot be opened, just as a photo removed after
    // the listing was taken. Wine leaves dangling links out of its listings; the Windows open
    // failure is covered by the platform tests.
    if (toolIsWindows()) GTEST_SKIP() << "wine does not list a dangling link";
    PhotoTree tree;
    // The target gone.jpg is never created. The failure must name the link, which is the listed
    // entry, and not its target.
    fs::create_symlink(tree.root() / "gone.jpg", tree.root() / "IMG_0001.JPG");
    const RunResult result = tree.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(withoutTimestamp(result.err), "open ../IMG_0001.JPG: " + systemText(SystemFailure::fileNotFound) + "\n");
}

TEST(BatchRun, ExportFailuresComeAfterTheReport) {
    struct Case {
        std::string what;
        std::function<void(const PhotoTree&)> prepare;
        std::string failure;
        // Whether "Exporting..." is expected. It is false in each case here, because the line is
        // printed only once the output could be opened.
        bool exporting;
    };
    const std::vector<Case> cases = {
        {"missing output folder", [](const PhotoTree& t) { fs::remove_all(t.output()); },
         "open ../output/photo.jpg: " + systemText(SystemFailure::pathNotFound) + "\n", false},
        {"output name is a folder", [](const PhotoTree& t) { fs::create_directory(t.output() / "photo.jpg"); },
         "open ../output/photo.jpg: is a directory\n", false},
        // Both builds refuse the link as writing through it would: never replace it with a file.
        {"output name is a link to a folder",
         [](const PhotoTree& t) { fs::create_directory_symlink(t.work(), t.output() / "photo.jpg"); },
         "open ../output/photo.jpg: is a directory\n", false},
    };
    for (const auto& c : cases) {
        PhotoTree tree;
        copyDemo(tree, "P1030977.JPG", "photo.jpg");
        c.prepare(tree);
        const RunResult result = tree.run();
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_EQ(result.out, demoReport("photo.jpg", "P1030977.JPG") + (c.exporting ? "Exporting...\n" : ""))
            << c.what;
        EXPECT_EQ(withoutTimestamp(result.err), c.failure) << c.what;
        // Nothing is left behind but what the case put there, and no temporary file.
        if (fs::exists(tree.output())) {
            std::vector<std::string> left;
            for (const auto& e : fs::directory_iterator(tree.output())) left.push_back(e.path().filename().string());
            EXPECT_EQ(left, std::vector<std::string>{"photo.jpg"}) << c.what;
        }
    }
}

TEST(BatchRun, AJpegOfNoRowsLeavesNoOutputFile) {
    PhotoTree tree;
    auto bytes = readFile(demoPhotos() / "P1030977.JPG");
    // The frame header: FF C0, length, precision, then the height, which becomes 0.
    const std::vector<std::uint8_t> sof = {0xFF, 0xC0};
    auto at = std::search(bytes.begin(), bytes.end(), sof.begin(), sof.end());
    ASSERT_NE(at, bytes.end());
    // Counted from the marker's 0xFF, the length is at 2 and 3, the precision at 4 and the height
    // at 5 and 6, high byte first. The width after it stays, hence 2000x0 in the failure.
    at[5] = 0;
    at[6] = 0;
    tree.write("photo.jpg", bytes);
    const RunResult result = tree.run();
    EXPECT_EQ(result.status, 1);
    // The metadata is intact and the output can be opened, so both the report and "Exporting..."
    // appear before the image is refused.
    EXPECT_EQ(result.out, demoReport("photo.jpg", "P1030977.JPG") + "Exporting...\n");
    EXPECT_EQ(withoutTimestamp(result.err), "png: invalid format: invalid image size: 2000x0\n");
    // A write that failed leaves nothing of itself in the output folder.
    EXPECT_TRUE(fs::is_empty(tree.output()));
}

TEST(BatchRun, AnExistingOutputIsReplaced) {
    PhotoTree tree;
    copyDemo(tree, "P1030977.JPG", "photo.jpg");
    // Filler that is easy to tell from a PNG: if the old file were written over without being cut,
    // its tail could remain behind a shorter picture.
    std::ofstream(tree.output() / "photo.jpg") << std::string(50000, 'x');
    const RunResult result = tree.run();
    ASSERT_EQ(result.status, 0) << result.err;
    const auto bytes = tree.readOutput("photo.jpg");
    EXPECT_TRUE(isPng(bytes));
    // The chunk that ends every PNG: a length of zero, the type IEND and its checksum. Comparing
    // backwards from the end shows that nothing follows it.
    const std::vector<std::uint8_t> iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_TRUE(std::equal(iend.rbegin(), iend.rend(), bytes.rbegin()));
}

TEST(BatchRun, AClosedStandardOutputDoesNotStopTheRun) {
    for (StdoutMode mode : {StdoutMode::closedPipe, StdoutMode::closed}) {
        PhotoTree tree;
        copyDemo(tree, "P1030977.JPG", "a.jpg");
        copyDemo(tree, "P1030977.JPG", "b.jpg");
        // Both photos are copies of the same demo file, so one set of bytes serves to check that
        // neither input changed.
        const auto photo = readFile(tree.root() / "a.jpg");
        const RunResult result = tree.run(mode);
        // Writing to a pipe that nobody reads raises SIGPIPE, which by default kills the process;
        // a signal of 0 shows that the run outlived it.
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.status, 0) << result.err;
        // No report line may land in a file the run opened in place of the missing stream.
        for (const char* name : {"a.jpg", "b.jpg"}) {
            EXPECT_TRUE(isPng(tree.readOutput(name)));
            EXPECT_EQ(readFile(tree.root() / name), photo);
        }
    }
}

TEST(BatchRun, AReadOnlyOutputFileStopsTheRunBeforeExporting) {
    PhotoTree tree;
    copyDemo(tree, "P1030977.JPG", "photo.jpg");
    const fs::path target = tree.output() / "photo.jpg";
    std::ofstream(target) << "old";
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Permission bits do not hold root back; the immutable attribute does.
    const bool root = ::geteuid() == 0;
    const std::string lock = "chattr +i " + target.string() + " 2>/dev/null";
    // The attribute is set only for root, as the condition stops early for other users. A file
    // system without such attributes makes chattr fail, and the test is then skipped.
    if (root && std::system(lock.c_str()) != 0) GTEST_SKIP() << "cannot make a file read-only for root here";
    const RunResult result = tree.run();
    if (root) {
        // Cleared before anything else is checked, since not even root can delete an immutable
        // file and the tree's folder could not be removed. EXPECT rather than ASSERT lets the
        // checks below run all the same.
        EXPECT_EQ(std::system(("chattr -i " + target.string()).c_str()), 0) << "the file stays immutable";
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, demoReport("photo.jpg", "P1030977.JPG"));
    // The two locks are refused with different codes: the immutable attribute as an operation not
    // permitted, the permission bits as access denied.
    EXPECT_EQ(withoutTimestamp(result.err),
              "open ../output/photo.jpg: " +
                  systemText(root ? SystemFailure::notPermitted : SystemFailure::accessDenied) + "\n");
    // The refusal must come before the old content is cut or replaced.
    EXPECT_EQ(readFile(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

}  // namespace
}  // namespace photocap::testing
