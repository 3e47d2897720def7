// The Windows program against another program's handle on its output (a viewer, a virus scan, a
// sync client): the earlier output is replaced once the handle lets go within the retries, or
// written in place where the handle shares writing; a handle that shares nothing stops the run
// with one line and the earlier output whole. Under wine, with a holder process of the tests' own.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "support/exif_builder.hpp"
#include "support/jpeg_builder.hpp"
#include "support/run_tool.hpp"
#include "support/started_run.hpp"

namespace photocap::testing {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string name = "IMG_0001.JPG";

Bytes photo(std::uint8_t shade) {
    JpegFixture fixture;
    fixture.width = 96;
    fixture.height = 64;
    fixture.sample = [shade](int c, std::uint32_t x, std::uint32_t y) {
        return static_cast<std::uint8_t>(shade + c * 40 + (x ^ y));
    };
    const Bytes jpeg = encodeJpeg(fixture);
    return jpegWithExif(fullTiff(), std::span(jpeg).subspan(2));
}

// The holder tool under wine, in `folder`, on `file`; gone with the object.
class Holder {
public:
    Holder(const fs::path& folder, const std::string& file, const std::string& sharing) {
        int input[2], output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            ::close(input[1]);
            ::close(output[0]);
            if (::chdir(folder.c_str()) != 0) ::_exit(127);
            const std::string tool = std::getenv("PHOTOCAP_HOLDER_TOOL");
            ::execlp("wine", "wine", tool.c_str(), file.c_str(), sharing.c_str(), "20", nullptr);
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        release_ = input[1];
        said_ = output[0];
    }
    ~Holder() {
        release();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (said_ >= 0) ::close(said_);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // Whether the file is open, told within half a minute (a first wine start is slow).
    bool holds() {
        std::string text;
        char c = 0;
        pollfd ready{said_, POLLIN, 0};
        while (text.find('\n') == std::string::npos && ::poll(&ready, 1, 30000) == 1 && ::read(said_, &c, 1) == 1) text += c;
        return text.starts_with("held");
    }
    // Closes the file and waits for the holder to end.
    void release() {
        if (release_ < 0) return;
        [[maybe_unused]] const auto written = ::write(release_, "\n", 1);
        ::close(release_);
        release_ = -1;
        if (pid_ > 0 && ::waitpid(pid_, nullptr, 0) == pid_) pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    int said_ = -1;
};

// Each case starts from an earlier output of another photo, and either replaces it with the PNG
// a run without any holder writes, or ends with one line and leaves it whole. A holder that shares
// nothing is met before "Exporting...", as create-always met it; one sharing reading and writing
// is outlasted by the retries or written through, as create-always wrote through it.
TEST(WindowsHeldOutput, ReplacedWhenTheHandleLetsGoOrSharesWritingElseLeftWhole) {
    if (!toolIsWindows()) GTEST_SKIP() << "runs when the suite tests photocap.exe";
    if (!std::getenv("PHOTOCAP_HOLDER_TOOL")) GTEST_SKIP() << "PHOTOCAP_HOLDER_TOOL names no holder";
    struct Case {
        std::string what;
        std::string sharing;                           // "read-write" or "none"
        std::optional<std::chrono::milliseconds> letGoAfterExporting;
        std::string failure;                           // empty when the run succeeds
        bool throughALink = false;
    };
    const std::string open = "open ../output/" + name + ": ";
    const Case cases[] = {
        {"shares reading and writing, lets go 0.3 s after Exporting...", "read-write", 300ms, ""},
        {"shares reading and writing, holds on", "read-write", std::nullopt, ""},
        {"shares nothing, holds on", "none", std::nullopt, open + systemText(SystemFailure::sharingViolation)},
        // Wine will not rename over a name that leads to a file held open, and the file reached
        // through the link is never written in place.
        {"holds a file outside output/ that output/NAME links to", "read-write", std::nullopt,
         "rename ../output/" + name + ": " + systemText(SystemFailure::accessDenied), true},
    };
    const Bytes earlierPhoto = photo(20), newPhoto = photo(90);
    PhotoTree reference;
    reference.write(name, newPhoto);
    ASSERT_EQ(reference.run().status, 0);
    const Bytes newer = reference.readOutput(name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhotoTree tree;
        tree.write(name, earlierPhoto);
        ASSERT_EQ(tree.run().status, 0);
        const Bytes earlier = tree.readOutput(name);
        ASSERT_NE(earlier, newer);
        tree.write(name, newPhoto);
        const Bytes outside(5000, 0x5A);
        if (c.throughALink) {
            writeFile(tree.work() / "outside.bin", outside);
            fs::remove(tree.output() / name);
            fs::create_symlink(tree.work() / "outside.bin", tree.output() / name);
        }
        Holder holder(tree.output(), name, c.sharing);
        ASSERT_TRUE(holder.holds());
        StartedRun run(tree);
        if (c.letGoAfterExporting) {
            EXPECT_TRUE(run.waitForOutput("Exporting...", 60s));
            std::this_thread::sleep_for(*c.letGoAfterExporting);
            holder.release();
        }
        const RunResult result = run.wait();
        holder.release();
        if (c.failure.empty()) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, fullTiffReport(name) + "Exporting...\n");
            EXPECT_EQ(tree.readOutput(name), newer);
        } else {
            EXPECT_EQ(result.status, 1);
            const bool exported = c.failure.starts_with("rename");
            EXPECT_EQ(result.out, fullTiffReport(name) + (exported ? "Exporting...\n" : ""));
            EXPECT_EQ(withoutTimestamp(result.err), c.failure + "\n");
        }
        if (c.throughALink) {
            EXPECT_TRUE(fs::is_symlink(tree.output() / name));
            EXPECT_EQ(readFile(tree.work() / "outside.bin"), outside);
        } else if (!c.failure.empty()) {
            EXPECT_EQ(tree.readOutput(name), earlier);
        }
        EXPECT_EQ(namesIn(tree.output()), std::vector<std::string>{name});
    }
}

// Whether `folder` holds nothing but `only` within five seconds: wine's server closes a killed
// program's handles, and so removes its temporary, a moment after the process has ended.
bool holdsOnlySoon(const fs::path& folder, const std::string& only) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (namesIn(folder) != std::vector<std::string>{only}) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A run killed while it waits for the holder to let go leaves the earlier output and no temporary:
// the temporary is marked for deletion again between the tries.
TEST(WindowsHeldOutput, ARunKilledWhileItWaitsForTheHolderLeavesNoTemporary) {
    if (!toolIsWindows()) GTEST_SKIP() << "runs when the suite tests photocap.exe";
    if (!std::getenv("PHOTOCAP_HOLDER_TOOL")) GTEST_SKIP() << "PHOTOCAP_HOLDER_TOOL names no holder";
    PhotoTree tree;
    tree.write(name, photo(20));
    ASSERT_EQ(tree.run().status, 0);
    const Bytes earlier = tree.readOutput(name);
    tree.write(name, photo(90));
    Holder holder(tree.output(), name, "read-write");
    ASSERT_TRUE(holder.holds());
    StartedRun run(tree);
    ASSERT_TRUE(run.waitForOutput("Exporting...", 60s));
    std::this_thread::sleep_for(300ms);  // well inside the second of retries
    run.signal(SIGKILL);
    run.wait();
    EXPECT_TRUE(holdsOnlySoon(tree.output(), name)) << ::testing::PrintToString(namesIn(tree.output()));
    holder.release();
    EXPECT_EQ(tree.readOutput(name), earlier);
}

// What create-always refused is still refused before "Exporting...": a read-only output (wine
// shows a file without write permission as read-only) and a link to a folder (wine follows Unix
// links, so the name shows as the folder itself).
TEST(WindowsHeldOutput, AReadOnlyOutputOrALinkToAFolderIsRefusedBeforeExporting) {
    if (!toolIsWindows()) GTEST_SKIP() << "runs when the suite tests photocap.exe";
    struct Case {
        std::string what;
        void (*place)(const PhotoTree&);
        std::string text;
    };
    const Case cases[] = {
        {"read-only output",
         [](const PhotoTree& t) {
             writeFile(t.output() / name, Bytes{1, 2, 3});
             fs::permissions(t.output() / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         systemText(SystemFailure::accessDenied)},
        {"link to a folder",
         [](const PhotoTree& t) {
             fs::create_directory(t.work() / "folder");
             fs::create_directory_symlink(t.work() / "folder", t.output() / name);
         },
         "is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhotoTree tree;
        tree.write(name, photo(20));
        c.place(tree);
        const auto before = fs::symlink_status(tree.output() / name).type();
        const RunResult result = tree.run();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, fullTiffReport(name));
        EXPECT_EQ(withoutTimestamp(result.err), "open ../output/" + name + ": " + c.text + "\n");
        EXPECT_EQ(fs::symlink_status(tree.output() / name).type(), before);
        EXPECT_EQ(namesIn(tree.output()), std::vector<std::string>{name});
    }
}

}  // namespace
}  // namespace photocap::testing
