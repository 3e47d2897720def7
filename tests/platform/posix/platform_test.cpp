/*
 * Runs the POSIX platform layer against the real system: folder listing, output files and their
 * temporaries, refused inputs, held signals, error texts and time zones. File tests build their
 * entries in a TempFolder, call the platform function, then check both its result or exact error
 * text and what the folder holds afterwards, so a leftover temporary shows. Some tests change the
 * umask, the TZ variable or the thread's signal mask and put it back; umask and TZ belong to the
 * whole process, so these tests must not share it with other threads that make files or read the
 * environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <pthread.h>
#include <set>
#include <thread>
#include <functional>
#include <iterator>
#include <vector>

#include "platform/files.hpp"
#include "platform/interruption.hpp"
#include "platform/listing.hpp"
#include "support/test_data.hpp"
#include "platform/local_zone.hpp"
#include "platform/posix/output_temporary.hpp"
#include "platform/posix/unfinished_output.hpp"
#include "platform/system_text.hpp"
#include "platform/temporary_name.hpp"
#include "support/temp_folder.hpp"

namespace photocap::platform {
namespace {
namespace fs = std::filesystem;

using testing::TempFolder;

TEST(Listing, NamesEveryEntryButDotsAndCountsOnlyRealFoldersAsFolders) {
    TempFolder dir;
    fs::create_directory(dir.path() / "sub");
    std::ofstream(dir.path() / "photo.jpg") << "x";
    std::ofstream(dir.path() / ".hidden") << "x";
    // Links count as entries but not as folders, whether they lead to a folder or nowhere, so code
    // that descends into folders by this flag cannot go round a loop of links.
    fs::create_directory_symlink(dir.path() / "sub", dir.path() / "link-to-folder");
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");

    auto entries = listFolder(dir.path().string() + "/");
    ASSERT_TRUE(entries) << entries.error().text;
    // A file system lists its entries in no fixed order; the map sorts them by name, so the
    // comparison does not depend on it.
    std::map<std::string, bool> seen;
    for (const auto& e : *entries) seen[e.name] = e.isFolder;
    EXPECT_EQ(seen, (std::map<std::string, bool>{{".hidden", false}, {"dangling", false},
                                                  {"link-to-folder", false}, {"photo.jpg", false},
                                                  {"sub", true}}));
}

TEST(Listing, AMissingFolderFailsAtOpen) {
    auto entries = listFolder("/nonexistent-photocap/");
    ASSERT_FALSE(entries);
    // The text repeats the path as it was passed, trailing slash included.
    EXPECT_EQ(entries.error().text, "open /nonexistent-photocap/: No such file or directory");
}

mode_t currentUmask() {
    // POSIX has no call that only reads the umask, so it is set to 0 and put back at once. A file
    // made by another thread in between would get its permission bits unmasked.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

using testing::namesIn;

std::string contentOf(const fs::path& path) {
    const auto bytes = testing::readFile(path);
    return {bytes.begin(), bytes.end()};
}

TEST(Files, AnOutputTakesItsNameOnlyWhenCommitted) {
    TempFolder dir;
    const std::string path = (dir.path() / "f").string();
    std::ofstream(path) << "old content that is long";
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    {
        // This output is dropped at the end of the block without a commit. The old file must stay
        // as it was, both while the new bytes are being written and afterwards, and the folder
        // must hold no second name.
        auto dropped = OutputFile::create(path);
        ASSERT_TRUE(dropped) << dropped.error().text;
        ASSERT_TRUE(dropped->write(bytes));
        EXPECT_EQ(contentOf(path), "old content that is long");
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"f"});
    auto out = OutputFile::create(path);
    ASSERT_TRUE(out) << out.error().text;
    ASSERT_TRUE(out->write(bytes));
    ASSERT_TRUE(out->commit());
    EXPECT_EQ(contentOf(path), "new");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"f"});
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The committed file gets the bits of an ordinarily created one: with a umask of 022, 0666
    // becomes 0644. A temporary made with private bits such as 0600 would fail here if they were
    // carried over.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~currentUmask());
}

// The entry commit() replaces stays whole until the handle kept of it closes, whatever it is, and
// keeping it opens nothing: a named pipe with no writer does not block.
TEST(Files, WhatACommitReplacesIsKeptUntilItsHandleCloses) {
    struct Case {
        const char* entry;
        std::function<void(const std::string&)> make;
        // The file type bits that fstat must report for the replaced entry, compared under S_IFMT.
        mode_t kind;
    };
    const Case cases[] = {
        {"a file", [](const std::string& path) { std::ofstream(path) << "old content"; }, S_IFREG},
        {"a link", [](const std::string& path) { fs::create_symlink("target", path); }, S_IFLNK},
        {"a named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, S_IFIFO},
    };
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        TempFolder dir;
        const std::string path = (dir.path() / "f").string();
        // Present in every case, but it matters for the link: its content must survive, which
        // shows that commit() replaced the link itself and did not write through it.
        std::ofstream((dir.path() / "target").string()) << "what the link names";
        c.make(path);
        auto out = OutputFile::create(path);
        ASSERT_TRUE(out) << out.error().text;
        ASSERT_TRUE(out->write(bytes));
        ASSERT_TRUE(out->commit());
        EXPECT_EQ(contentOf(path), "new");
        EXPECT_EQ(contentOf((dir.path() / "target").string()), "what the link names");
        // The handle has to refer to the entry itself. For the link, fstat must say S_IFLNK, so a
        // handle opened by following the link would report a regular file and fail.
        const OwnedHandle replaced = out->takeReplaced();
        struct stat info {};
        ASSERT_EQ(::fstat(static_cast<int>(replaced.get()), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.kind);
        // No name leads to the old entry any more; the open handle alone keeps it in existence.
        EXPECT_EQ(info.st_nlink, 0u);
        if (c.kind == S_IFREG) {
            // 11 is the length of "old content", so the replaced file was not truncated.
            EXPECT_EQ(info.st_size, 11);
        }
    }
    // With nothing at the path before the commit there is nothing to keep, and the handle is the
    // empty one. Committing without a write is allowed too.
    TempFolder dir;
    auto fresh = OutputFile::create((dir.path() / "f").string());
    ASSERT_TRUE(fresh) << fresh.error().text;
    ASSERT_TRUE(fresh->commit());
    EXPECT_EQ(fresh->takeReplaced().get(), OwnedHandle::none);
}

// The way taken where the file system has no O_TMPFILE: a hidden name of its own, made with O_EXCL,
// with the bits a new file gets, gone again when the output is dropped.
TEST(Files, ANamedTemporaryIsHiddenNewAndRemovedWithItsOutput) {
    TempFolder dir;
    const std::string folder = dir.path().string() + "/";
    auto temporary = makeOutputTemporary(folder, TemporaryKind::named);
    ASSERT_TRUE(temporary) << temporary.error();
    // The temporary's name is a path that includes the folder, while namesIn gives bare names, so
    // only the last part is compared.
    const std::string name = fs::path(temporary->name).filename().string();
    EXPECT_TRUE(name.starts_with(".photocap-")) << name;
    struct stat info {};
    ASSERT_EQ(::fstat(temporary->fd, &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~currentUmask());
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{name});
    // Removal takes away the name but leaves the descriptor open, which is why the test still
    // closes it.
    removeUnfinishedOutput();  // as a signal or the end of the run would
    EXPECT_TRUE(fs::is_empty(dir.path()));
    ::close(temporary->fd);

    auto unnamed = makeOutputTemporary(folder);
    ASSERT_TRUE(unnamed) << unnamed.error();
    EXPECT_TRUE(fs::is_empty(dir.path()));  // tmpfs and ext4 both have O_TMPFILE
    // Until this call the temporary has no entry in the folder. Naming it fills in the name field,
    // and the folder then holds exactly that name.
    ASSERT_TRUE(nameOutputTemporary(*unnamed, folder));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{fs::path(unnamed->name).filename().string()});
    ::close(unnamed->fd);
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
    // The lower-case "is a directory" is the layer's own wording, unlike the system's "Is a
    // directory" from the read above.
    EXPECT_EQ(intoFolder.error().text, "open " + folder + ": is a directory");

    auto noFolder = OutputFile::create(folder + "/nowhere/f");
    ASSERT_FALSE(noFolder);
    // The text names the output path that was asked for, not the temporary or the folder that
    // could not be used.
    EXPECT_EQ(noFolder.error().text, "open " + folder + "/nowhere/f: No such file or directory");
}

// Anything that could block a read, or never end one, fails at its open.
TEST(Files, OnlyRegularFilesOpenForReading) {
    TempFolder dir;
    const std::string fifo = (dir.path() / "fifo").string();
    // A plain blocking open of a pipe for reading waits for a writer, and none ever comes here, so
    // an open that blocked would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = (dir.path() / "socket").string();
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds; the zeroed struct supplies the
    // terminator. A longer path would be cut short, so the temporary folder's path has to be short
    // enough for a socket address.
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    // Binding alone creates the entry in the folder; no listen or accept is needed.
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::pair<std::string, std::string> cases[] = {
        {fifo, "is a named pipe"},
        {socketPath, "is a socket"},
        {"/dev/zero", "is a character device"},
    };
    for (const auto& [path, kind] : cases) {
        auto opened = InputFile::open(path);
        ASSERT_FALSE(opened) << path;
        EXPECT_EQ(opened.error().text, "open " + path + ": " + kind);
    }
    ::close(listening);
}

// The three signals as held in the calling thread: SIGINT, SIGTERM, SIGHUP.
std::vector<bool> heldHere() {
    sigset_t mask;
    // With a null new set the call changes nothing and only reports the mask, so the SIG_BLOCK
    // argument has no effect.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return {sigismember(&mask, SIGINT) == 1, sigismember(&mask, SIGTERM) == 1, sigismember(&mask, SIGHUP) == 1};
}

// A thread started under a hold keeps the signals held for good; the hold's own thread gets back
// what it had, a signal held before the hold staying held, through holds inside holds.
TEST(Interruption, AThreadStartedUnderAHoldNeverTakesTheSignals) {
    sigset_t termOnly;
    sigemptyset(&termOnly);
    sigaddset(&termOnly, SIGTERM);
    sigset_t original;
    // SIGTERM is held before any hold begins, so a hold that simply released all three signals at
    // its end would be caught: the mask must return to {false, true, false}.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &termOnly, &original), 0);
    const std::vector<bool> before = heldHere();
    std::vector<bool> inThread;
    {
        const InterruptionsHeld held;
        // A new thread inherits the signal mask of the thread that starts it, so it has to be
        // started while the hold is in force.
        std::thread started([&] { inThread = heldHere(); });
        {
            const InterruptionsHeld inner;
        }
        EXPECT_EQ(heldHere(), (std::vector<bool>{true, true, true})) << "an inner hold ended the outer one";
        // Joined before inThread is read, since the other thread writes it.
        started.join();
    }
    EXPECT_EQ(inThread, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(heldHere(), before);
    EXPECT_EQ(before, (std::vector<bool>{false, true, false}));
    pthread_sigmask(SIG_SETMASK, &original, nullptr);
}

// A fresh name is tried again only while the name is taken, and never more than the attempts.
TEST(TemporaryName, AnotherNameIsTriedOnlyWhileTheNameIsTaken) {
    struct Case {
        std::string what;
        std::vector<int> answers;  // what each call gives: 1 taken, 2 another failure, 0 made
        int calls;
        int last;
    };
    // In the "another failure" case the first answer 1 asks for a new name, and the 2 ends the
    // search after two calls; the 0 behind it would be reached only by a wrong retry. "Always
    // taken" has one answer more than the attempts, so one call too many shows in the count
    // instead of reading past the vector.
    const Case cases[] = {
        {"made at once", {0}, 1, 0},
        {"taken twice", {1, 1, 0}, 3, 0},
        {"another failure", {1, 2, 0}, 2, 2},
        {"always taken", std::vector<int>(temporaryNameAttempts + 1, 1), temporaryNameAttempts, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::set<std::string> tried;
        int calls = 0;
        const auto [name, last] = withFreshTemporaryName(
            "folder/",
            [&](const std::string& candidate) {
                tried.insert(candidate);
                return c.answers[static_cast<std::size_t>(calls++)];
            },
            [](int answer) { return answer == 1; });
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(last, c.last);
        // The set drops repeats, so its size equals the number of calls only if every candidate
        // was different.
        EXPECT_EQ(tried.size(), static_cast<std::size_t>(c.calls)) << "a name was tried twice";
        EXPECT_TRUE(tried.contains(name));
        EXPECT_TRUE(name.starts_with("folder/.photocap-")) << name;
    }
}

TEST(SystemText, IsTheSystemsMessage) {
    EXPECT_EQ(systemErrorText(ENOENT), "No such file or directory");
    // A number that stands for no known error must still give some text.
    EXPECT_FALSE(systemErrorText(99999).empty());
}

TEST(LocalZone, GivesTheOffsetAndAbbreviationInForceAtThatWallClockTime) {
    struct Case {
        const char* tz;
        CivilTime when;
        // Minutes east of UTC: -420 is seven hours behind, 330 five and a half ahead. The two
        // Berlin cases differ only in the month, so the offset has to come from the date asked
        // about, not from today's.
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
    // Copied before the loop, because setenv may invalidate the pointer getenv returned.
    // Afterwards saved only tells whether TZ was set at all.
    const std::string restore = saved ? saved : "";
    for (const auto& c : cases) {
        ::setenv("TZ", c.tz, 1);
        // TZ changes before each call, so a zone remembered from an earlier call would fail here.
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
    // The limit is inclusive: 1000 bytes pass a limit of 1000 and fail one of 999.
    auto exact = InputFile::open(path)->readToEnd(1000);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->size(), 1000u);
    auto over = InputFile::open(path)->readToEnd(999);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text, "read " + path + ": file larger than 999 bytes");
}

// A reader that takes a file piece by piece, as the EXIF search does, stops at the limit too: on a
// sparse file of 20 GB, the read after 1 GiB and one byte fails.
TEST(Files, NoReadGoesPastTheFileLimit) {
    TempFolder dir;
    const std::string path = (dir.path() / "sparse").string();
    std::ofstream(path).close();
    // Extending the file only sets its size; on a file system with sparse files the 20 GB take up
    // almost no disk space.
    fs::resize_file(path, std::uintmax_t{20} << 30);
    auto file = InputFile::open(path);
    ASSERT_TRUE(file);
    // 16 MiB per read, so 64 full reads make up the 1 GiB limit.
    std::vector<std::uint8_t> buffer(std::size_t{1} << 24);
    std::uint64_t total = 0;
    for (;;) {
        auto got = file->read(buffer);
        if (!got) {
            EXPECT_EQ(got.error().text, "read " + path + ": file larger than 1073741824 bytes");
            break;
        }
        // Zero bytes would mean the end of the file, reached without the limit ever applying;
        // without this check the loop would then never end.
        ASSERT_NE(*got, 0u);
        total += *got;
    }
    // One byte beyond the limit is still handed out, and the read after it is the one that fails.
    EXPECT_EQ(total, std::uint64_t{InputFile::maxFileBytes} + 1);
}

}  // namespace
}  // namespace photocap::platform

namespace photocap::platform {
namespace {

// checkCreate answers as create would, for every kind of entry at the path and of its folder, and
// changes nothing in either.
TEST(Files, CheckCreateRefusesWhatCreateRefusesAndChangesNothing) {
    struct Case {
        std::string what;
        // Makes the case in the folder; the output path, relative to it.
        std::function<std::string(const fs::path&)> make;
    };
    // Root is not bound by permission bits, so the read-only cases succeed for it and fail for
    // other users. The test therefore compares checkCreate with create instead of listing a
    // verdict for each case.
    const bool root = ::geteuid() == 0;
    const std::vector<Case> cases = {
        {"nothing there", [](const fs::path&) { return "f"; }},
        {"a writable file", [](const fs::path& d) { std::ofstream(d / "f") << "old"; return "f"; }},
        {"a folder", [](const fs::path& d) { fs::create_directory(d / "f"); return "f"; }},
        {"a link to nowhere", [](const fs::path& d) { fs::create_symlink(d / "nowhere", d / "f"); return "f"; }},
        {"a named pipe", [](const fs::path& d) { ::mkfifo((d / "f").c_str(), 0644); return "f"; }},
        {"a read-only file", [](const fs::path& d) {
             std::ofstream(d / "f") << "old";
             fs::permissions(d / "f", fs::perms::owner_read);
             return "f";
         }},
        {"a missing folder", [](const fs::path&) { return "nowhere/f"; }},
        {"a file for a folder", [](const fs::path& d) { std::ofstream(d / "file") << "x"; return "file/f"; }},
        {"a read-only folder", [](const fs::path& d) {
             fs::create_directory(d / "sub");
             fs::permissions(d / "sub", fs::perms::owner_read | fs::perms::owner_exec);
             return "sub/f";
         }},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        // Calling make both builds the entry and gives the relative path to try, so it must run
        // before the first listing.
        const std::string path = (dir.path() / c.make(dir.path())).string();
        std::vector<std::string> before;
        for (const auto& e : fs::recursive_directory_iterator(dir.path())) before.push_back(e.path().string());
        // The check and the second listing come before create, so that nothing create does can be
        // mistaken for a change made by checkCreate.
        const Result<> checked = OutputFile::checkCreate(path);
        std::vector<std::string> after;
        for (const auto& e : fs::recursive_directory_iterator(dir.path())) after.push_back(e.path().string());
        EXPECT_EQ(after, before) << c.what;
        // Never committed, so the output is dropped at the end of the round.
        const auto created = OutputFile::create(path);
        EXPECT_EQ(checked.has_value(), created.has_value()) << c.what;
        if (!checked && !created) {
            // Both must refuse with the same text, so a caller that checks early reports what the
            // real attempt would have said.
            EXPECT_EQ(checked.error().text, created.error().text) << c.what;
        }
        if (root && c.what.starts_with("a read-only")) {
            EXPECT_TRUE(checked) << c.what << ": root may write it";
        }
        // The owner's rights are given back before TempFolder goes out of scope, since entries
        // cannot be removed from a folder that is not writable. Only one case makes "sub", hence
        // the test for it.
        fs::permissions(dir.path(), fs::perms::owner_all);
        if (fs::exists(dir.path() / "sub")) fs::permissions(dir.path() / "sub", fs::perms::owner_all);
    }
}

}  // namespace
}  // namespace photocap::platform
