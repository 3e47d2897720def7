// photocap-check against photocap: for each kind of refused photo, photocap on a folder holding
// that photo alone stops with the very text photocap-check gave for it, and a folder
// photocap-check calls ready is exported whole. Runs against the Windows programs too (under
// wine), photocap-check.exe being the one beside photocap.exe.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/exif_builder.hpp"
#include "support/jpeg_builder.hpp"
#include "support/png_builder.hpp"
#include "support/run_tool.hpp"

namespace photocap::testing {
namespace {
namespace fs = std::filesystem;

fs::path checkTool() {
    if (!std::getenv("PHOTOCAP_TOOL")) return PHOTOCAP_CHECK_BINARY;
    const fs::path tool = toolUnderTest();
    return tool.parent_path() / ("photocap-check" + tool.extension().string());
}

RunResult runCheck(const PhotoTree& tree, const std::vector<std::string>& options = {}) {
    std::vector<std::string> command;
    if (!toolLauncher().empty()) command.push_back(toolLauncher());
    command.push_back(checkTool().string());
    command.insert(command.end(), options.begin(), options.end());
    return runCommand(command, tree.work(), StdoutMode::pipe, {"TZ=UTC"}, !toolLauncher().empty());
}

// Every entry under the tree with its size, links and pipes as what they are: what a run that
// writes nothing leaves as it was.
std::map<std::string, std::uintmax_t> entriesOf(const PhotoTree& tree) {
    std::map<std::string, std::uintmax_t> entries;
    for (const auto& e : fs::recursive_directory_iterator(tree.root())) {
        entries[e.path().string()] = e.is_regular_file() && !e.is_symlink() ? e.file_size() : 0;
    }
    return entries;
}

// The text of photocap's failure line as photocap-check shows it after the name.
std::string asFailureLine(std::string shown) {
    for (std::size_t at = 0; (at = shown.find("\n  ", at)) != std::string::npos;) shown.erase(at + 1, 2);
    return shown + "\n";
}

// A JPEG photo: FF D8, the EXIF segment of `tiff`, then the rest of an encoded picture.
Bytes jpegPhoto(const Bytes& tiff = fullTiff(), std::uint32_t width = 40, std::uint32_t height = 24) {
    JpegFixture fixture;
    fixture.width = width;
    fixture.height = height;
    const Bytes picture = encodeJpeg(fixture);
    return jpegWithExif(tiff, std::span(picture).subspan(2));
}

Bytes pngPhoto() {
    SampleImage image{.width = 9, .height = 5, .bitDepth = 8, .colourType = 2, .samples = {}};
    image.samples.assign(std::size_t{9} * 5 * 3, 120);
    return insertChunkAfterIhdr(pngFile(image), "prVt", exifSegment(fullTiff()));
}

// Whether the tree's output file `name` could be made one that photocap may not replace: read-only,
// and for root immutable as well, which permission bits alone do not hold back.
bool lockOutput(const PhotoTree& tree, const std::string& name) {
    const fs::path target = tree.output() / name;
    std::ofstream(target) << "old";
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (toolIsWindows() || ::geteuid() != 0) return true;
    return std::system(("chattr +i '" + target.string() + "' 2>/dev/null").c_str()) == 0;
}

void unlockOutput(const PhotoTree& tree, const std::string& name) {
    if (toolIsWindows() || ::geteuid() != 0) return;
    const std::string unlock = "chattr -i '" + (tree.output() / name).string() + "' 2>/dev/null";
    // Most cases made no immutable output, and then there is nothing to unlock.
    [[maybe_unused]] const int unlocked = std::system(unlock.c_str());
}

struct RefusedPhoto {
    std::string what;
    std::string name;
    // Puts the photo in place, and whatever around it makes it refused; false when this system
    // cannot make the case.
    std::function<bool(const PhotoTree&)> prepare;
};

std::vector<RefusedPhoto> refusedPhotos() {
    const auto writes = [](Bytes bytes) {
        return [bytes](const PhotoTree& tree) {
            tree.write("photo.jpg", bytes);
            return true;
        };
    };
    Bytes badJpeg = jpegPhoto(fullTiff(), 64, 64);
    badJpeg.resize(badJpeg.size() - 200);
    Bytes zeroRows = jpegPhoto();
    // The frame header: FF C0, length, precision, then the height, which becomes 0.
    const std::size_t sof = findSegment(zeroRows, 0xC0);
    zeroRows[sof + 5] = zeroRows[sof + 6] = 0;
    Bytes badPng = pngPhoto();
    badPng[badPng.size() - 20] ^= 0x40;  // a byte of the image data near its end
    std::vector<RefusedPhoto> photos = {
        {"a missing tag", "photo.jpg", writes(jpegPhoto(fullTiff(tiffTag::focalLengthIn35mmFilm)))},
        {"no EXIF data", "photo.jpg", writes(encodeJpeg(JpegFixture{}))},
        {"a text file", "photo.jpg", writes(bytesOf("not a photo\n"))},
        {"a JPEG cut off in its scan", "photo.jpg", writes(badJpeg)},
        {"a PNG with damaged image data", "photo.jpg", writes(badPng)},
        {"a JPEG of no rows", "photo.jpg", writes(zeroRows)},
        {"an output name that is a folder", "photo.jpg",
         [](const PhotoTree& tree) {
             tree.write("photo.jpg", jpegPhoto());
             fs::create_directory(tree.output() / "photo.jpg");
             return true;
         }},
        {"a read-only output file", "photo.jpg",
         [](const PhotoTree& tree) {
             tree.write("photo.jpg", jpegPhoto());
             return lockOutput(tree, "photo.jpg");
         }},
        {"no output folder", "photo.jpg",
         [](const PhotoTree& tree) {
             tree.write("photo.jpg", jpegPhoto());
             fs::remove(tree.output());
             return true;
         }},
    };
    // A named pipe of the Linux tree is no pipe to a Windows program.
    if (!toolIsWindows()) {
        photos.push_back({"a named pipe", "pipe", [](const PhotoTree& tree) {
                              return ::mkfifo((tree.root() / "pipe").c_str(), 0644) == 0;
                          }});
    }
    return photos;
}

enum class Verdict { refused, either };

// photocap-check on a folder holding the photo alone, then photocap: the refusal photocap-check
// gives is the text photocap stops with, neither writes anything, and a photo called ready (where
// `verdict` allows it) is exported.
void expectPhotocapAgrees(const RefusedPhoto& photo, Verdict verdict) {
    SCOPED_TRACE(photo.what);
    PhotoTree tree;
    if (!photo.prepare(tree)) {
        ADD_FAILURE() << "cannot be made here";
        return;
    }
    const auto before = entriesOf(tree);
    const RunResult check = runCheck(tree);
    EXPECT_EQ(entriesOf(tree), before) << "photocap-check wrote something";
    const RunResult run = tree.run();
    unlockOutput(tree, photo.name);
    if (check.status == 0 && verdict == Verdict::either) {
        EXPECT_EQ(check.out, "1 photo: 1 ready, 0 refused\n");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(fs::is_regular_file(tree.output() / photo.name));
        return;
    }
    EXPECT_EQ(check.status, 1) << check.out << check.err;
    const std::string prefix = photo.name + ": ";
    ASSERT_TRUE(check.out.starts_with(prefix)) << check.out;
    const std::size_t end = check.out.find("\n1 photo: 0 ready, 1 refused\n");
    ASSERT_NE(end, std::string::npos) << check.out;
    const std::string shown = check.out.substr(prefix.size(), end - prefix.size());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(withoutTimestamp(run.err), asFailureLine(shown));
    EXPECT_EQ(entriesOf(tree), before) << "photocap wrote an output";
}

TEST(Check, SaysForEachRefusedPhotoTheTextPhotocapStopsWith) {
    for (const RefusedPhoto& photo : refusedPhotos()) expectPhotocapAgrees(photo, Verdict::refused);
}

// Camera files and a few that are no photo: most are refused, each for its own reason.
TEST(Check, AgreesWithPhotocapOnEveryCorpusFile) {
    PHOTOCAP_NEED_TEST_DATA(corpusFolder());
    for (const auto& entry : fs::directory_iterator(corpusFolder())) {
        const std::string name = entry.path().filename().string();
        expectPhotocapAgrees({"the corpus's " + name, name,
                              [entry](const PhotoTree& tree) {
                                  fs::copy_file(entry.path(), tree.root() / entry.path().filename());
                                  return true;
                              }},
                             Verdict::either);
    }
}

TEST(Check, AFolderCalledReadyIsExportedWhole) {
    PhotoTree tree;
    tree.write("a.jpg", jpegPhoto());
    tree.write("b.png", pngPhoto());
    tree.write("c.jpg", jpegPhoto(fullTiff(0, Endian::big), 33, 17));
    fs::create_directory(tree.root() / "skipped folder");
    const RunResult check = runCheck(tree);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "3 photos: 3 ready, 0 refused\n");
    EXPECT_TRUE(fs::is_empty(tree.output()));
    const RunResult run = tree.run();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(namesIn(tree.output()), (std::vector<std::string>{"a.jpg", "b.png", "c.jpg"}));
}

TEST(Check, OptionsNamesAndSummary) {
    PhotoTree tree;
    tree.write("a.jpg", jpegPhoto(fullTiff(tiffTag::model)));
    tree.write("b.jpg", jpegPhoto());
    tree.write("c.txt", bytesOf("notes\n"));
    tree.write("d.jpg", jpegPhoto(fullTiff(tiffTag::model)));

    const RunResult report = runCheck(tree);
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.out,
              "a.jpg: exif: tag \"Model\" is not present\n"
              "c.txt: EOF\n"
              "d.jpg: exif: tag \"Model\" is not present\n"
              "4 photos: 1 ready, 3 refused\n"
              "  2x exif: tag \"Model\" is not present\n"
              "  1x EOF\n");
    EXPECT_EQ(report.err, "");

    const RunResult names = runCheck(tree, {"-0"});
    EXPECT_EQ(names.status, 1);
    EXPECT_EQ(names.out, std::string("a.jpg\0c.txt\0d.jpg\0", 18));

    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"--frobnicate"}, {"photos"}, {"-0", "-x"}}) {
        const RunResult usage = runCheck(tree, wrong);
        EXPECT_EQ(usage.status, 2) << wrong.back();
        EXPECT_EQ(usage.out, "") << wrong.back();
        EXPECT_TRUE(usage.err.starts_with("photocap-check: ") && usage.err.find(wrong.back()) != std::string::npos)
            << usage.err;
    }
    const RunResult help = runCheck(tree, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: photocap-check [-0]\n")) << help.out;
    const RunResult version = runCheck(tree, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("photocap-check ")) << version.out;

    // Without the font photocap stops before any photo: said once, as such.
    fs::remove(tree.work() / "SpaceMono-Bold.ttf");
    const RunResult noFont = runCheck(tree);
    EXPECT_EQ(noFont.status, 1);
    EXPECT_EQ(noFont.out, "photocap stops before any photo: open SpaceMono-Bold.ttf: " +
                              systemText(SystemFailure::fileNotFound) + "\n");
    EXPECT_EQ(withoutTimestamp(tree.run().err), "open SpaceMono-Bold.ttf: " + systemText(SystemFailure::fileNotFound) + "\n");
}

}  // namespace
}  // namespace photocap::testing
