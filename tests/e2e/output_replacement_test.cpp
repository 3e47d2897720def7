// Replacing an output keeps what writing into the old file kept: its permissions, owner and
// attributes pass to the new file, and a folder that refuses the rename gets the output written
// into the existing file instead, where this user may write it. Linux only: the Windows program
// has its own ways.

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "imaging/picture/png_signature.hpp"
#include "support/exif_builder.hpp"
#include "support/jpeg_builder.hpp"
#include "support/run_tool.hpp"
#include "support/started_run.hpp"

namespace photocap::testing {
namespace {
namespace fs = std::filesystem;

const std::string name = "IMG_0001.JPG";

Bytes smallPhoto() {
    JpegFixture fixture;
    fixture.width = 64;
    fixture.height = 48;
    const Bytes jpeg = encodeJpeg(fixture);
    return jpegWithExif(fullTiff(), std::span(jpeg).subspan(2));
}

bool isPng(const Bytes& bytes) {
    return bytes.size() > imaging::png::signature.size() &&
           std::equal(imaging::png::signature.begin(), imaging::png::signature.end(), bytes.begin());
}

// What a file passes on, its content aside; a link's own, not its target's.
struct Kept {
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    std::map<std::string, std::string> attributes;
    bool operator==(const Kept&) const = default;
};

Kept keptOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    Kept kept{info.st_mode & 07777, info.st_uid, info.st_gid, {}};
    std::string names(4096, '\0');
    const ssize_t size = ::llistxattr(path.c_str(), names.data(), names.size());
    for (std::size_t at = 0; size > 0 && at < static_cast<std::size_t>(size);) {
        const std::string attribute(names.data() + at);
        at += attribute.size() + 1;
        std::string value(4096, '\0');
        const ssize_t length = ::lgetxattr(path.c_str(), attribute.c_str(), value.data(), value.size());
        if (length >= 0) kept.attributes[attribute] = value.substr(0, static_cast<std::size_t>(length));
    }
    return kept;
}

// An access ACL as the kernel stores it: the owner rw-, the user `reader` r--, group and mask
// r--, others nothing.
std::string aclGranting(uid_t reader) {
    const std::uint32_t anyone = 0xFFFFFFFF;
    const std::tuple<std::uint16_t, std::uint16_t, std::uint32_t> entries[] = {
        {0x01, 6, anyone}, {0x02, 4, reader}, {0x04, 4, anyone}, {0x10, 4, anyone}, {0x20, 0, anyone}};
    std::string acl;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) acl += static_cast<char>(value >> (8 * i));
    };
    put(2, 4);  // the format's version
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return acl;
}

uid_t nobody() {
    const passwd* entry = ::getpwnam("nobody");
    return entry != nullptr ? entry->pw_uid : 65534;
}

// Whether `user` may start the program: a build in a private folder (a clone in a fresh mktemp
// folder, mode 0700) is out of its reach.
bool userMayRun(uid_t user, const fs::path& program) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(static_cast<gid_t>(user)) != 0 || ::setuid(user) != 0) ::_exit(2);
        ::_exit(::access(program.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

ino_t inodeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A regular file at the output's name passes on what it had; a link, like a new name, gives the
// new file the bits of a new file and keeps the link's target as it was.
TEST(OutputReplacement, AReplacedFilePassesOnItsModeOwnerAndAttributes) {
    if (toolIsWindows()) GTEST_SKIP() << "the Windows program keeps a replaced file's attributes its own way";
    struct Case {
        std::string what;
        std::function<void(const fs::path&)> place;
        bool needsRoot = false;
        bool isLink = false;
    };
    const auto privateFile = [](const fs::path& p) {
        writeFile(p, Bytes(100, 0x22));
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
    };
    const Case cases[] = {
        {"a private file of another user",
         [&](const fs::path& p) {
             privateFile(p);
             ASSERT_EQ(::chown(p.c_str(), nobody(), nobody()), 0);
         },
         true},
        {"a file with an ACL and a user attribute",
         [&](const fs::path& p) {
             privateFile(p);
             ASSERT_EQ(::setxattr(p.c_str(), "user.origin", "camera", 6, 0), 0);
             const std::string acl = aclGranting(nobody());
             ASSERT_EQ(::setxattr(p.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
         }},
        {"a symbolic link to a private file",
         [&](const fs::path& p) {
             const fs::path target = p.parent_path() / "../work/private.bin";
             privateFile(target);
             ASSERT_EQ(::setxattr(target.c_str(), "user.origin", "camera", 6, 0), 0);
             fs::create_symlink("../work/private.bin", p);
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "not tried without root: " << c.what << "\n";
            continue;
        }
        PhotoTree tree;
        tree.write(name, smallPhoto());
        const fs::path output = tree.output() / name;
        c.place(output);
        const Kept before = keptOf(output);
        const fs::path target = tree.work() / "private.bin";
        const Kept targetBefore = c.isLink ? keptOf(target) : Kept{};
        const ino_t replaced = inodeOf(output);
        const RunResult result = tree.run();
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(isPng(tree.readOutput(name)));
        EXPECT_NE(inodeOf(output), replaced) << "written into, not replaced";
        if (c.isLink) {
            EXPECT_EQ(keptOf(output), (Kept{0666 & ~currentUmask(), ::geteuid(), ::getegid(), {}}));
            EXPECT_EQ(keptOf(target), targetBefore);
        } else {
            EXPECT_EQ(keptOf(output), before);
        }
    }
}

// Run as another user, as a shared folder is used: where the folder refuses the new file or the
// rename (not writable by the user, or sticky with the file another user's), the output is
// written into the existing file, if it is a regular file with one link that the user may write,
// as writing in place did. Anything else keeps the refusal, the file there untouched.
TEST(OutputReplacement, AFolderThatRefusesTheRenameGetsTheOutputWrittenInPlace) {
    if (toolIsWindows()) GTEST_SKIP() << "POSIX folder permissions";
    if (::geteuid() != 0) GTEST_SKIP() << "runs the tool as another user, which needs root";
    if (!userMayRun(nobody(), toolUnderTest())) {
        GTEST_SKIP() << "the user nobody cannot reach the tool under test in its folder";
    }
    const auto existing = [](fs::perms perms) {
        return [perms](const PhotoTree& t) {
            writeFile(t.output() / name, Bytes(100, 0x33));
            fs::permissions(t.output() / name, perms);
        };
    };
    const fs::perms everyone = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
    const fs::perms othersRead = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
    const std::string refused = "open ../output/" + name + ": " + systemText(SystemFailure::accessDenied) + "\n";
    struct Case {
        std::string what;
        mode_t folder;
        std::function<void(const PhotoTree&)> place;
        std::string failure;  // empty: written in place
        bool exporting = false;
    };
    const Case cases[] = {
        {"sticky folder, another user's file of mode 0666", 01777, existing(everyone), ""},
        {"unwritable folder, a file the user may write", 0755, existing(everyone), ""},
        {"unwritable folder, a file the user may write but not read", 0755,
         existing(fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write), ""},
        {"unwritable folder, a file the user may not write", 0755, existing(othersRead), refused},
        {"unwritable folder, a file with a second link", 0755,
         [&](const PhotoTree& t) {
             existing(everyone)(t);
             fs::create_hard_link(t.output() / name, t.root() / "second.bin");
         },
         refused},
        {"unwritable folder, no file yet", 0755, [](const PhotoTree&) {}, refused},
        {"sticky folder, another user's link to a file the user may write", 01777,
         [&](const PhotoTree& t) {
             writeFile(t.root() / "target.bin", Bytes(100, 0x33));
             fs::permissions(t.root() / "target.bin", everyone);
             fs::create_symlink("../target.bin", t.output() / name);
         },
         "rename ../output/" + name + ": " + systemText(SystemFailure::notPermitted) + "\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhotoTree tree;
        tree.write(name, smallPhoto());
        fs::permissions(tree.root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
        const fs::path spare = tree.root() / "tmp";
        fs::create_directory(spare);
        ASSERT_EQ(::chmod(spare.c_str(), 01777), 0);
        c.place(tree);
        ASSERT_EQ(::chmod(tree.output().c_str(), c.folder), 0);
        const fs::path output = tree.output() / name;
        const ino_t before = inodeOf(output);
        const Kept kept = before != 0 ? keptOf(output) : Kept{};
        const Bytes earlier = fs::exists(output) ? readFile(output) : Bytes{};

        StartedRun run(tree, {}, {.extraEnv = {"TMPDIR=" + spare.string()}, .user = nobody()});
        const RunResult result = run.wait();
        EXPECT_EQ(result.out, fullTiffReport(name) + (c.failure.empty() || c.exporting ? "Exporting...\n" : ""));
        if (c.failure.empty()) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(inodeOf(output), before);
            EXPECT_EQ(keptOf(output), kept);
            EXPECT_TRUE(isPng(readFile(output)));
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(withoutTimestamp(result.err), c.failure);
            EXPECT_EQ(inodeOf(output), before);
            if (before != 0) {
                EXPECT_EQ(readFile(output), earlier);
            }
        }
        EXPECT_EQ(namesIn(tree.output()), before != 0 ? std::vector<std::string>{name} : std::vector<std::string>{});
        EXPECT_TRUE(fs::is_empty(spare));
        ::chmod(tree.output().c_str(), 0755);
    }
}

}  // namespace
}  // namespace photocap::testing
