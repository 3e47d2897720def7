// The user's files are never put at risk: an output is written beside its name and renamed over it,
// so a link in output/ is replaced rather than written through, and an interrupted or failed write
// leaves the earlier output as it was. An entry that could block a read stops the run at once.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "imaging/picture/png_signature.hpp"
#include "support/exif_builder.hpp"
#include "support/jpeg_builder.hpp"
#include "support/run_tool.hpp"
#include "support/started_run.hpp"

namespace photocap::testing {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Noise compresses poorly, so the write of the PNG takes long enough to be interrupted inside it;
// `seed` gives a different picture under the same name.
Bytes noisyPhoto(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    JpegFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.sample = [seed](int c, std::uint32_t x, std::uint32_t y) {
        std::uint32_t h = (x * 2654435761u) ^ (y * 40503u) ^ (static_cast<std::uint32_t>(c) * 97u) ^ seed;
        h ^= h >> 15;
        h *= 2246822519u;
        return static_cast<std::uint8_t>(h >> 24);
    };
    const Bytes jpeg = encodeJpeg(fixture);
    return jpegWithExif(fullTiff(), std::span(jpeg).subspan(2));
}

bool isPng(const Bytes& bytes) {
    return bytes.size() > imaging::png::signature.size() &&
           std::equal(imaging::png::signature.begin(), imaging::png::signature.end(), bytes.begin());
}

const std::string name = "IMG_0001.JPG";

// Whether `folder` holds nothing but `only`, now or within `grace`: wine's server closes a killed
// program's handles, and so removes its temporary, a moment after the process has ended.
bool holdsOnlyWithin(const fs::path& folder, const std::string& only, std::chrono::seconds grace) {
    const auto until = std::chrono::steady_clock::now() + grace;
    for (;;) {
        const auto names = namesIn(folder);
        if (names == std::vector<std::string>{only}) return true;
        if (std::chrono::steady_clock::now() >= until) {
            ADD_FAILURE() << "output/ holds " << ::testing::PrintToString(names);
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
}

std::vector<std::string> temporariesIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : namesIn(folder)) {
        if (entry.starts_with(".photocap-")) found.push_back(entry);
    }
    return found;
}

// The threads of a running process other than its main one.
std::vector<pid_t> otherThreadsOf(pid_t process) {
    std::vector<pid_t> threads;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(process) + "/task", ignored)) {
        const pid_t thread = std::stoi(entry.path().filename().string());
        if (thread != process) threads.push_back(thread);
    }
    return threads;
}

// Whatever is at output/NAME, the run puts a PNG file of its own there and opens nothing the entry
// leads to for writing: not the photo, not a file elsewhere, not a link's missing target. Wine
// follows Unix links as files, so the Windows program meets the same table.
TEST(OutputSafety, ALinkAtTheOutputNameIsReplacedNeverWrittenThrough) {
    struct Case {
        std::string what;
        std::function<void(const PhotoTree&)> place;
        bool leadsToThePhoto = false;
    };
    const Case cases[] = {
        {"symbolic link to a file outside output/",
         [](const PhotoTree& t) { fs::create_symlink(t.work() / "outside.bin", t.output() / name); }},
        {"symbolic link to the photo", [](const PhotoTree& t) { fs::create_symlink("../" + name, t.output() / name); },
         true},
        {"hard link to the photo", [](const PhotoTree& t) { fs::create_hard_link(t.root() / name, t.output() / name); },
         true},
        {"dangling symbolic link",
         [](const PhotoTree& t) { fs::create_symlink(t.work() / "nowhere.bin", t.output() / name); }},
    };
    const Bytes photo = noisyPhoto(320, 240, 1);
    const Bytes outside(5000, 0x5A);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhotoTree tree;
        tree.write(name, photo);
        writeFile(tree.work() / "outside.bin", outside);
        c.place(tree);
        const RunResult result = tree.run();
        EXPECT_EQ(readFile(tree.root() / name), photo);
        EXPECT_EQ(readFile(tree.work() / "outside.bin"), outside);
        EXPECT_FALSE(fs::exists(tree.work() / "nowhere.bin"));
        // Wine will not rename over a name that leads to a file still open (the photo, open while
        // its output is committed), whatever the handles share: that run stops, the photo intact.
        if (toolIsWindows() && c.leadsToThePhoto && result.status == 1) {
            EXPECT_EQ(withoutTimestamp(result.err),
                      "rename ../output/" + name + ": " + systemText(SystemFailure::accessDenied) + "\n");
            continue;
        }
        EXPECT_EQ(result.status, 0) << result.err;
        const fs::path output = tree.output() / name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(output)));
        EXPECT_EQ(fs::hard_link_count(output), 1u);
        EXPECT_TRUE(isPng(tree.readOutput(name)));
        EXPECT_EQ(namesIn(tree.output()), std::vector<std::string>{name});
    }
}

// A rerun interrupted while it writes a 24 MP photo's PNG: afterwards the name holds either the
// earlier PNG, whole, or (when the signal came after the rename) the complete new one, and no
// temporary is left. On Linux the run then ends by the signal itself.
TEST(OutputSafety, AnInterruptedRerunKeepsTheEarlierOutput) {
    PhotoTree tree;
    tree.write(name, noisyPhoto(6000, 4000, 2));
    ASSERT_EQ(tree.run().status, 0);
    const Bytes newer = tree.readOutput(name);
    tree.write(name, noisyPhoto(6000, 4000, 1));
    ASSERT_EQ(tree.run().status, 0);
    const Bytes earlier = tree.readOutput(name);
    tree.write(name, noisyPhoto(6000, 4000, 2));
    // Wine turns SIGINT into Ctrl-C only for a program on its console, so the Windows program
    // meets the other three.
    std::vector<int> signals = {SIGTERM, SIGHUP, SIGKILL};
    if (!toolIsWindows()) signals.insert(signals.begin(), SIGINT);
    for (const int signal : signals) {
        int interrupted = 0;
        for (const auto delay : {0ms, 40ms, 120ms}) {
            SCOPED_TRACE("signal " + std::to_string(signal) + " " + std::to_string(delay.count()) + " ms into the write");
            StartedRun run(tree);
            ASSERT_TRUE(run.waitForOutput("Exporting...", 60s));
            std::this_thread::sleep_for(delay);
            run.signal(signal);
            const RunResult result = run.wait();
            // SIGKILL runs no code of the tool's: landing in the instant between naming the complete
            // file and renaming it, it leaves that one hidden file, as the README says.
            if (signal == SIGKILL && !toolIsWindows()) {
                const auto left = temporariesIn(tree.output());
                EXPECT_LE(left.size(), 1u);
                for (const std::string& temporary : left) fs::remove(tree.output() / temporary);
            }
            EXPECT_TRUE(holdsOnlyWithin(tree.output(), name, toolIsWindows() ? 5s : 0s));
            if (!toolIsWindows() && result.status != 0) {
                EXPECT_EQ(result.signal, signal) << result.err;
            }
            const Bytes output = tree.readOutput(name);
            if (output == newer) {
                // The write was over before the signal came. The earlier PNG goes back for the next run.
                writeFile(tree.output() / name, earlier);
                continue;
            }
            EXPECT_EQ(output, earlier);
            ++interrupted;
        }
        EXPECT_GT(interrupted, 0) << "no run was interrupted inside its write";
    }
}

// A full file system or a file-size limit fails the write with the system's text; the earlier
// output stays and nothing else is left in output/.
TEST(OutputSafety, AFullDiskOrAFileSizeLimitKeepsTheEarlierOutput) {
    const std::string failure = "write ../output/" + name + ": ";
    PhotoTree tree;
    tree.write(name, noisyPhoto(1200, 900, 1));
    ASSERT_EQ(tree.run().status, 0);
    const Bytes earlier = tree.readOutput(name);
    tree.write(name, noisyPhoto(1200, 900, 2));

    if (toolIsWindows()) {
        std::cout << "the file-size limit is not tried on the Windows program: wine has no way to ignore SIGXFSZ\n";
    } else {
        StartedRun limited(tree, {.addressSpace = {}, .fileSize = earlier.size() / 2});
        const RunResult result = limited.wait();
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, fullTiffReport(name) + "Exporting...\n");
        EXPECT_EQ(withoutTimestamp(result.err), failure + std::strerror(EFBIG) + "\n");
        EXPECT_EQ(namesIn(tree.output()), std::vector<std::string>{name});
        EXPECT_EQ(tree.readOutput(name), earlier);
    }

    // A tmpfs just larger than the earlier output, mounted over output/ with that output in it.
    const std::string output = tree.output().string();
    const std::string mount = "mount -t tmpfs -o size=" + std::to_string(earlier.size() + (256 << 10)) +
                              " photocap-full " + output + " 2>/dev/null";
    if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "mounting a tmpfs needs root; the full disk is not tried";
    struct Unmount {
        std::string folder;
        ~Unmount() { EXPECT_EQ(std::system(("umount " + folder).c_str()), 0) << "the tmpfs stays mounted"; }
    } unmount{output};
    writeFile(tree.output() / name, earlier);
    const RunResult result = tree.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, fullTiffReport(name) + "Exporting...\n");
    EXPECT_EQ(withoutTimestamp(result.err), failure + systemText(SystemFailure::diskFull) + "\n");
    EXPECT_EQ(namesIn(tree.output()), std::vector<std::string>{name});
    EXPECT_EQ(tree.readOutput(name), earlier);
}

// An entry that is no file to read (a named pipe with no writer, a link to an endless device, a
// socket) ends the run with its line at once, never a hang; a sparse file of 20 GB is searched for
// its EXIF data only up to the photo file limit.
TEST(OutputSafety, AnEntryThatCouldBlockAReadStopsTheRunAtOnce) {
    struct Case {
        std::string what;
        std::function<void(const fs::path&)> make;
        std::string kind;
        std::chrono::seconds within;
    };
    const Case cases[] = {
        {"named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is a named pipe", 1s},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "is a character device", 1s},
        {"socket",
         [](const fs::path& p) {
             const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             p.string().copy(address.sun_path, sizeof address.sun_path - 1);
             ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(listening);  // the socket's entry stays in the folder
         },
         "is a socket", 1s},
        {"sparse file of 20 GB",
         [](const fs::path& p) {
             std::ofstream(p).close();
             fs::resize_file(p, std::uintmax_t{20} << 30);
         },
         "", 30s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhotoTree tree;
        c.make(tree.root() / name);
        StartedRun run(tree);
        const bool ended = run.endsWithin(c.within);
        EXPECT_TRUE(ended) << "still running after " << c.within.count() << " s";
        if (!ended) run.signal(SIGKILL);
        const RunResult result = run.wait();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        const std::string text = withoutTimestamp(result.err);
        if (c.kind.empty()) {
            EXPECT_EQ(text, "read ../" + name + ": file larger than 1073741824 bytes\n");
        } else if (!toolIsWindows()) {
            EXPECT_EQ(text, "open ../" + name + ": " + c.kind + "\n");
        }
        EXPECT_TRUE(fs::is_empty(tree.output()));
    }
}

}  // namespace
}  // namespace photocap::testing

namespace photocap::testing {
namespace {

// Three small photos, so that most of a run is spent in the slowed steps around each rename.
void writeThreePhotos(const PhotoTree& tree) {
    for (std::uint32_t i = 0; i < 3; ++i) tree.write("IMG_000" + std::to_string(i) + ".JPG", noisyPhoto(320, 240, i));
}

void expectEveryOutputWritten(const PhotoTree& tree) {
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::string output = "IMG_000" + std::to_string(i) + ".JPG";
        EXPECT_TRUE(fs::exists(tree.output() / output) && isPng(tree.readOutput(output))) << output;
    }
}

// The interrupting signals are taken by the main thread alone, whose removal of the unfinished
// output cannot fall between its own link and rename. With those steps slowed, a signal sent to
// one of the other threads at a random moment once removed the temporary under the main thread's
// feet ("rename ...: No such file or directory") or left it behind: now such a signal is never
// taken, and one sent to the process ends it by that signal with no line and no temporary left.
TEST(OutputSafety, TheInterruptingSignalsAreTakenByTheMainThreadOnly) {
#ifndef PHOTOCAP_SLOW_FILE_STEPS
    GTEST_SKIP() << "the slowing library is not built under the sanitizers";
#else
    if (toolIsWindows()) GTEST_SKIP() << "Windows has no such signals";
    const StartedAs slowed{.extraEnv = {"LD_PRELOAD=" PHOTOCAP_SLOW_FILE_STEPS, "SLOW_FILE_STEPS_MS=30"}};
    std::mt19937 random(20240611);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (const bool toAnotherThread : {true, false}) {
        for (int attempt = 0; attempt < 12; ++attempt) {
            const int signal = signals[attempt % 3];
            SCOPED_TRACE(std::string(toAnotherThread ? "to another thread" : "to the process") + ", signal " +
                         std::to_string(signal) + ", run " + std::to_string(attempt));
            PhotoTree tree;
            writeThreePhotos(tree);
            StartedRun run(tree, {}, slowed);
            ASSERT_TRUE(run.waitForOutput("Exporting...", 30s));
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 150));
            bool sent = false;
            if (toAnotherThread) {
                const std::vector<pid_t> threads = otherThreadsOf(run.pid());
                if (!threads.empty()) {
                    const pid_t thread = threads[random() % threads.size()];
                    sent = ::syscall(SYS_tgkill, run.pid(), thread, signal) == 0;
                }
            } else {
                run.signal(signal);
                sent = true;
            }
            const RunResult result = run.wait();
            EXPECT_EQ(temporariesIn(tree.output()), std::vector<std::string>{});
            EXPECT_EQ(result.err, "");
            if (toAnotherThread || result.status == 0) {
                EXPECT_EQ(result.status, 0) << (sent ? "the signal was taken" : "no thread to send to");
                expectEveryOutputWritten(tree);
            } else {
                EXPECT_EQ(result.signal, signal);
            }
        }
    }
#endif
}

// A run started with SIGHUP and SIGINT ignored, as nohup and a script's background job start it,
// goes on through both and writes every output.
TEST(OutputSafety, SignalsIgnoredAtTheStartStayIgnored) {
    if (toolIsWindows()) GTEST_SKIP() << "Windows has no such signals";
    PhotoTree tree;
    writeThreePhotos(tree);
    StartedAs ignoring{.ignoredSignals = {SIGHUP, SIGINT}};
#ifdef PHOTOCAP_SLOW_FILE_STEPS
    ignoring.extraEnv = {"LD_PRELOAD=" PHOTOCAP_SLOW_FILE_STEPS, "SLOW_FILE_STEPS_MS=30"};
#endif
    StartedRun run(tree, {}, ignoring);
    ASSERT_TRUE(run.waitForOutput("Exporting...", 30s));
    run.signal(SIGHUP);
    std::this_thread::sleep_for(20ms);
    run.signal(SIGINT);
    const RunResult result = run.wait();
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 0) << result.err;
    expectEveryOutputWritten(tree);
    EXPECT_EQ(namesIn(tree.output()).size(), 3u);
}

// Where no way of linking an unnamed file works (no /proc on an older kernel), the bytes go into a
// named temporary, and the output is the same as anywhere else.
TEST(OutputSafety, AnOutputTakesItsNameWhereAnUnnamedFileCannotBeLinked) {
#ifndef PHOTOCAP_SLOW_FILE_STEPS
    GTEST_SKIP() << "the library refusing the links is not built under the sanitizers";
#else
    if (toolIsWindows()) GTEST_SKIP() << "Windows makes named temporaries only";
    PhotoTree tree;
    tree.write(name, noisyPhoto(640, 480, 3));
    ASSERT_EQ(tree.run().status, 0);
    const Bytes expected = tree.readOutput(name);
    writeFile(tree.output() / name, Bytes(100, 0x11));
    // The named copy keeps what the replaced file had, as the unnamed file would have.
    fs::permissions(tree.output() / name, fs::perms::owner_read | fs::perms::owner_write);
    StartedRun run(tree, {}, {.extraEnv = {"LD_PRELOAD=" PHOTOCAP_SLOW_FILE_STEPS, "LINKAT_REFUSED=1"}});
    const RunResult result = run.wait();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(tree.readOutput(name), expected);
    EXPECT_EQ(fs::status(tree.output() / name).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(namesIn(tree.output()), std::vector<std::string>{name});
#endif
}

// A named pipe among the photos, with a writer waiting at its other end: the run stops at its
// name without opening it, so the writer is never released into a pipe no one reads.
TEST(OutputSafety, ANamedPipeIsRefusedWithoutReleasingItsWriter) {
    if (toolIsWindows()) GTEST_SKIP() << "wine has no named pipes of this kind";
    PhotoTree tree;
    const fs::path fifo = tree.root() / name;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        ::_exit(fd >= 0 ? 0 : 1);
    }
    ASSERT_GT(writer, 0);
    std::this_thread::sleep_for(50ms);  // the writer waits in its open
    const RunResult result = tree.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(withoutTimestamp(result.err), "open ../" + name + ": is a named pipe\n");
    std::this_thread::sleep_for(50ms);
    int status = 0;
    EXPECT_EQ(::waitpid(writer, &status, WNOHANG), 0) << "the run released the writer";
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // lets the writer go
    ::waitpid(writer, &status, 0);
    ::close(reader);
}

}  // namespace
}  // namespace photocap::testing
