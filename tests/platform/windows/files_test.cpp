// The Windows file layer: texts of its failures, sharing, create-always, replacing an output
// another program holds, the listing.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <vector>
#include <windows.h>
#include <sddl.h>

#include "platform/files.hpp"
#include "platform/listing.hpp"
#include "support/test_data.hpp"
#include "platform/system_text.hpp"
#include "platform/windows/utf16.hpp"

namespace photocap::platform {
namespace {
namespace fs = std::filesystem;

// A fresh folder, named with forward slashes as the program names its paths.
class TempFolder {
public:
    TempFolder() {
        // The process id keeps test processes that run side by side apart, and the counter keeps
        // folders of one process apart: process 4711 makes photocap-win-4711-0, then
        // photocap-win-4711-1.
        path_ = (fs::temp_directory_path() / ("photocap-win-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                              std::to_string(counter++)));
        // Windows reuses process ids, so a folder of this name may be left from an earlier run. It
        // goes first, so that exact listings such as {"f"} hold. Both calls throw on failure,
        // which ends the test before it works in a wrong folder.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        // The overload with an error code is used because an exception leaving a destructor would
        // end the whole test program. A folder that cannot be removed stays behind silently.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // The trailing slash lets a test append a name directly, and the same string, slash included,
    // is expected back inside the error texts.
    std::string slashed() const { return path_.generic_string() + "/"; }
    const fs::path& path() const { return path_; }

private:
    static inline int counter = 0;
    fs::path path_;
};

// Expected messages come from the program's own function, so the tests pass in whatever language
// the system speaks. The function itself is checked in the next test.
std::string text(DWORD code) { return systemErrorText(static_cast<int>(code)); }

TEST(WindowsSystemText, TheSystemsMessageWithoutLineBreaksOrTheCode) {
    for (const DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DISK_FULL}) {
        const std::string message = text(code);
        EXPECT_FALSE(message.empty()) << code;
        EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
        EXPECT_FALSE(message.starts_with("winapi error #")) << code;
    }
    // A code the system has no message for falls back to its number.
    EXPECT_EQ(text(99999), "winapi error #99999");
    // The cast in text() makes this code the negative int -536866252. The expected text shows that
    // it is printed as the unsigned value again, 0xE0001234 = 3758101044.
    EXPECT_EQ(text(0xE0001234), "winapi error #3758101044");
}

TEST(WindowsListing, OperationWordsAndFolders) {
    TempFolder dir;
    fs::create_directory(dir.path() / "sub");
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before the folder is listed.
    std::ofstream(dir.path() / "photo.jpg") << "x";
    std::ofstream(dir.path() / ".hidden") << "x";
    auto entries = listFolder(dir.slashed());
    ASSERT_TRUE(entries) << entries.error().text;
    std::map<std::string, bool> seen;
    // The map makes the comparison independent of the order of the listing. An entry for "." or
    // ".." would appear as an extra key and fail it.
    for (const auto& e : *entries) seen[e.name] = e.isFolder;
    EXPECT_EQ(seen, (std::map<std::string, bool>{{".hidden", false}, {"photo.jpg", false}, {"sub", true}}));

    const std::string missing = dir.slashed() + "missing/";
    auto none = listFolder(missing);
    ASSERT_FALSE(none);
    // The path is expected as it was passed, with its closing slash, and a missing folder reports
    // the path code rather than the file code.
    EXPECT_EQ(none.error().text, "open " + missing + ": " + text(ERROR_PATH_NOT_FOUND));
}

TEST(WindowsListing, NamesComeBackAsUtf8) {
    TempFolder dir;
    // In UTF-8 these take a two-byte character, a four-byte one (a surrogate pair in UTF-16), and
    // three-byte ones.
    const std::wstring names[] = {L"Caf\u00e9.jpg", L"\U0001F600.jpg", L"\uFF61.jpg", L"\u6771\u4eac.jpg"};
    for (const auto& name : names) {
        const std::wstring path = dir.path().wstring() + L"\\" + name;
        // The files are made with UTF-16 names directly, so the listing's conversion to UTF-8 is
        // the sole conversion tested here.
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ::CloseHandle(file);
    }
    auto entries = listFolder(dir.slashed());
    ASSERT_TRUE(entries);
    std::vector<std::string> seen;
    for (const auto& e : *entries) seen.push_back(e.name);
    // Strings compare as unsigned bytes, so the lead bytes give the order: 'C' (43), E6, EF, F0.
    // By UTF-16 units the emoji, D83D, would come before FF61 instead of last.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"Caf\xC3\xA9.jpg", "\xE6\x9D\xB1\xE4\xBA\xAC.jpg", "\xEF\xBD\xA1.jpg",
                                              "\xF0\x9F\x98\x80.jpg"}));
}

TEST(WindowsFiles, FailureTextsNameTheOperationAndThePathAsGiven) {
    TempFolder dir;
    const std::string folder = dir.slashed();
    auto missing = InputFile::open(folder + "missing.jpg");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "open " + folder + "missing.jpg: " + text(ERROR_FILE_NOT_FOUND));

    // Here a folder on the way is missing, not the last name, and Windows tells the two apart by
    // different codes.
    auto noFolder = InputFile::open(folder + "nowhere/missing.jpg");
    ASSERT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error().text, "open " + folder + "nowhere/missing.jpg: " + text(ERROR_PATH_NOT_FOUND));

    fs::create_directory(dir.path() / "sub");
    auto asPhoto = InputFile::open(folder + "sub");
    ASSERT_FALSE(asPhoto);
    // Windows answers a plain open of a folder with "access denied", and that message is passed on
    // unchanged.
    EXPECT_EQ(asPhoto.error().text, "open " + folder + "sub: " + text(ERROR_ACCESS_DENIED));

    auto intoFolder = OutputFile::create(folder + "sub");
    ASSERT_FALSE(intoFolder);
    // For an output the folder is named as the reason in the program's own words, not in a system
    // message.
    EXPECT_EQ(intoFolder.error().text, "open " + folder + "sub: is a directory");

    auto noOutputFolder = OutputFile::create(folder + "nowhere/out.png");
    ASSERT_FALSE(noOutputFolder);
    EXPECT_EQ(noOutputFolder.error().text, "open " + folder + "nowhere/out.png: " + text(ERROR_PATH_NOT_FOUND));
}

// A failure comes back as text in angle brackets, so a comparison with the expected content fails
// and prints the reason instead of stopping the helper.
std::string contentOf(const std::string& path) {
    auto file = InputFile::open(path);
    if (!file) return "<" + file.error().text + ">";
    auto all = file->readToEnd();
    return all ? std::string(all->begin(), all->end()) : "<" + all.error().text + ">";
}

using testing::namesIn;

TEST(WindowsFiles, AnOutputReplacesItsNameOnlyWhenCommittedAndSharesReading) {
    TempFolder dir;
    const std::string path = dir.slashed() + "f";
    std::ofstream(dir.path() / "f") << "old content that is long";
    auto reader = InputFile::open(path);
    ASSERT_TRUE(reader);
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    {
        // This output goes out of scope without a commit. Its bytes must not show under the name
        // while it lives, and afterwards neither they nor a second file may remain in the folder.
        auto dropped = OutputFile::create(path);
        ASSERT_TRUE(dropped) << dropped.error().text;
        ASSERT_TRUE(dropped->write(bytes));
        EXPECT_EQ(contentOf(path), "old content that is long");
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"f"});
    // A reader of the old file shares writing, so the new file can be begun while it is open.
    auto out = OutputFile::create(path);
    ASSERT_TRUE(out) << out.error().text;
    ASSERT_TRUE(out->write(bytes));
    // Assigning a failure destroys the InputFile held in the result, so the old file's reader is
    // gone before the commit replaces the name.
    reader = fail("closed");
    const auto committed = out->commit();
    ASSERT_TRUE(committed) << committed.error().text;
    EXPECT_EQ(contentOf(path), "new");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"f"});
    const DWORD attributes = ::GetFileAttributesW(toUtf16(path).c_str());
    // A read-only result would make the next create of the same name fail, as the read-only test
    // further down shows.
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u);
}

// A handle of "another program" on a file, opened as a viewer or a scanner would open it.
class Holder {
public:
    // The sharing mask says what other handles may do while this one is open. No test here passes
    // FILE_SHARE_DELETE, so a plain rename over the name is refused as long as the holder holds.
    // The open itself can fail, so callers check holds().
    Holder(const std::string& path, DWORD sharing)
        : handle_(::CreateFileW(toUtf16(path).c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~Holder() { release(); }
    bool holds() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Resetting the handle makes a second call harmless: the tests release explicitly and the
    // destructor releases again. Closing the same value twice could hit an unrelated handle that
    // has since been given that number.
    void release() {
        if (holds()) ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

// The holder comes after the output is begun, as a scan of the old file or a viewer opened on it
// would: one there before that and sharing less than reading and writing is refused at the start.
// A holder that lets go within the retries, or shares writing, gets the new file at the name;
// one that shares no writing keeps the old file whole, and the run ends on the rename.
TEST(WindowsFiles, AnOutputHeldByAnotherProgramIsReplacedOrLeftWhole) {
    struct Case {
        std::string what;
        DWORD sharing;
        bool letsGoSoon;
        // Whether the name ends up with the new content, by whatever route. A holder that shares
        // writing and never lets go still expects true, although the rename cannot succeed.
        bool replaced;
    };
    const Case cases[] = {
        {"shares reading and writing, lets go after 0.3 s", FILE_SHARE_READ | FILE_SHARE_WRITE, true, true},
        {"shares only reading, lets go after 0.3 s", FILE_SHARE_READ, true, true},
        {"shares reading and writing, never lets go", FILE_SHARE_READ | FILE_SHARE_WRITE, false, true},
        {"shares only reading, never lets go", FILE_SHARE_READ, false, false},
        {"shares nothing, never lets go", 0, false, false},
    };
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string path = dir.slashed() + "f";
        std::ofstream(dir.path() / "f") << "old content that is long";
        auto out = OutputFile::create(path);
        ASSERT_TRUE(out) << out.error().text;
        ASSERT_TRUE(out->write(bytes));
        // With sharing 0 this open succeeds only if nobody else has the file open for reading,
        // writing or deleting, so it also shows that a begun output keeps no such handle on the
        // old file.
        Holder holder(path, c.sharing);
        ASSERT_TRUE(holder.holds());
        std::thread lettingGo;
        if (c.letsGoSoon) {
            // The release comes from a second thread because commit() blocks this one while it
            // retries. The lambda refers to the holder, so the thread has to end before the holder
            // does.
            lettingGo = std::thread([&holder] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                holder.release();
            });
        }
        const auto committed = out->commit();
        // Joined before the result is checked: an ASSERT that returned with the thread still
        // joinable would terminate the program. The join also orders the two release() calls,
        // which share the handle without a lock.
        if (lettingGo.joinable()) lettingGo.join();
        // The holder must be gone before the content is read, since one that shares nothing would
        // refuse contentOf as well.
        holder.release();
        if (c.replaced) {
            EXPECT_TRUE(committed) << committed.error().text;
            EXPECT_EQ(contentOf(path), "new");
        } else {
            ASSERT_FALSE(committed);
            // The message names the output path the caller gave, not that of the file being
            // written.
            const std::string start = "rename " + path + ": ";
            EXPECT_TRUE(committed.error().text == start + text(ERROR_SHARING_VIOLATION) ||
                        committed.error().text == start + text(ERROR_ACCESS_DENIED))
                << committed.error().text;
            EXPECT_EQ(contentOf(path), "old content that is long");
        }
        // Checked for both outcomes: a failed commit, too, must leave no file of its own behind.
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"f"});
    }
}

// A file with a second name is never written in place: that would change the other name's file.
TEST(WindowsFiles, AHeldOutputWithAnotherLinkIsLeftWhole) {
    TempFolder dir;
    const std::string path = dir.slashed() + "f";
    std::ofstream(dir.path() / "other") << "old";
    // The new name comes first in this call: "f" becomes a second name for the file "other".
    ASSERT_TRUE(::CreateHardLinkW(toUtf16(path).c_str(), (dir.path() / "other").wstring().c_str(), nullptr));
    auto out = OutputFile::create(path);
    ASSERT_TRUE(out) << out.error().text;
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    ASSERT_TRUE(out->write(bytes));
    // This is the sharing with which a held file of one name does get the new content. The second
    // link alone makes the difference here.
    Holder holder(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
    const auto committed = out->commit();
    holder.release();
    ASSERT_FALSE(committed);
    EXPECT_TRUE(committed.error().text.starts_with("rename " + path + ": ")) << committed.error().text;
    EXPECT_EQ(contentOf(path), "old");
    // Both names lead to the same data, so a write in place through "f" would show up here as
    // "new".
    EXPECT_EQ(contentOf(dir.slashed() + "other"), "old");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"f", "other"}));
}

// Gives the file's access rules as SDDL text, which can be compared as a string. READ_CONTROL
// suffices for that, so the file's content is not opened for reading.
std::string daclText(const std::string& path) {
    const HANDLE file = ::CreateFileW(toUtf16(path).c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<no file>";
    // Elements of 64 bits give the descriptor the alignment it needs. The room is 512 * 8 = 4096
    // bytes, and a larger descriptor ends as "<no DACL>".
    std::vector<std::uint64_t> descriptor(512);
    DWORD needed = 0;
    const bool got = ::GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor.data(),
                                               static_cast<DWORD>(descriptor.size() * 8), &needed);
    ::CloseHandle(file);
    LPWSTR sddl = nullptr;
    if (!got || !::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                                         DACL_SECURITY_INFORMATION, &sddl, nullptr)) {
        return "<no DACL>";
    }
    // The system allocated the SDDL text, so it is copied into a string before LocalFree gives it
    // back.
    const std::string result = toUtf8(sddl);
    ::LocalFree(sddl);
    return result;
}

bool setDacl(const std::string& path, const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) return false;
    const HANDLE file = ::CreateFileW(toUtf16(path).c_str(), WRITE_DAC, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    // The && keeps the call from running on an invalid handle. The descriptor is freed below in
    // either case.
    const bool set = file != INVALID_HANDLE_VALUE && ::SetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    ::LocalFree(descriptor);
    return set;
}

std::wstring currentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
    // The buffer receives the TOKEN_USER followed by the SID its pointer leads to, so it must live
    // until the SID has been converted to text.
    std::vector<std::uint64_t> user(64);
    DWORD needed = 0;
    const bool got = ::GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size() * 8), &needed);
    ::CloseHandle(token);
    LPWSTR text = nullptr;
    if (!got || !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text)) return L"";
    std::wstring sid = text;
    ::LocalFree(text);
    return sid;
}

// The replaced file's access rules and not-indexed attribute go over to the new file; a name that
// held nothing gets what a new file gets.
TEST(WindowsFiles, ReplacingKeepsTheOldFilesAccessRulesAndAttributes) {
    TempFolder dir;
    const std::string fresh = dir.slashed() + "fresh";
    std::ofstream(dir.path() / "fresh") << "x";
    // What a new file in this folder gets, taken from a real one because the inherited rules
    // differ between machines.
    const std::string defaults = daclText(fresh);
    const std::string path = dir.slashed() + "f";
    std::ofstream(dir.path() / "f") << "old";
    // Attributes first: where the rules are kept as permission bits, setting attributes changes them.
    ::SetFileAttributesW(toUtf16(path).c_str(), FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    // Read back instead of assumed: if the file system does not store the attribute, this is 0 and
    // the later comparison expects 0.
    const DWORD keptAttributes = ::GetFileAttributesW(toUtf16(path).c_str()) & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    // Private to the system and the user, where a new file lets everyone read.
    ASSERT_TRUE(setDacl(path, (L"D:P(A;;FA;;;SY)(A;;FA;;;" + currentUserSid() + L")").c_str()));
    const std::string kept = daclText(path);
    // If the special rules equalled the defaults, finding them after the commit would prove
    // nothing.
    ASSERT_NE(kept, defaults);
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    // The first name replaces the prepared file, the second had no file before, so one loop covers
    // both halves of the rule.
    for (const std::string& name : {path, dir.slashed() + "new"}) {
        auto out = OutputFile::create(name);
        ASSERT_TRUE(out) << out.error().text;
        ASSERT_TRUE(out->write(bytes));
        const auto committed = out->commit();
        ASSERT_TRUE(committed) << committed.error().text;
        EXPECT_EQ(contentOf(name), "new");
    }
    EXPECT_EQ(daclText(path), kept);
    EXPECT_EQ(::GetFileAttributesW(toUtf16(path).c_str()) & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, keptAttributes);
    EXPECT_EQ(daclText(dir.slashed() + "new"), defaults);
    // Rules that let the folder go again.
    EXPECT_TRUE(setDacl(path, L"D:(A;;FA;;;WD)"));
    ::SetFileAttributesW(toUtf16(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFiles, AReadOnlyOutputNameIsRefusedAsCreateAlwaysRefusedIt) {
    TempFolder dir;
    const std::string path = dir.slashed() + "f";
    std::ofstream(dir.path() / "f") << "old";
    ASSERT_TRUE(::SetFileAttributesW(toUtf16(path).c_str(), FILE_ATTRIBUTE_READONLY));
    // The attribute is cleared right after the attempt, before an ASSERT can return, because
    // Windows by default refuses to delete a read-only file and the folder has to go.
    auto out = OutputFile::create(path);
    ::SetFileAttributesW(toUtf16(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().text, "open " + path + ": " + text(ERROR_ACCESS_DENIED));
    EXPECT_EQ(contentOf(path), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"f"});
}

// checkCreate answers as create would, and changes nothing.
TEST(WindowsFiles, CheckCreateRefusesWhatCreateRefusesAndChangesNothing) {
    struct Case {
        std::string what;
        std::string name;  // the output path, relative to the folder
        // Builds the starting state in a fresh folder for each case.
        std::function<void(const TempFolder&)> make;
    };
    const std::vector<Case> cases = {
        {"nothing there", "f", [](const TempFolder&) {}},
        {"a writable file", "f", [](const TempFolder& d) { std::ofstream(d.path() / "f") << "old"; }},
        {"a folder", "f", [](const TempFolder& d) { fs::create_directory(d.path() / "f"); }},
        {"a read-only file", "f",
         [](const TempFolder& d) {
             std::ofstream(d.path() / "f") << "old";
             ::SetFileAttributesW(toUtf16(d.slashed() + "f").c_str(), FILE_ATTRIBUTE_READONLY);
         }},
        {"a missing folder", "nowhere/f", [](const TempFolder&) {}},
        {"a file for a folder", "file/f", [](const TempFolder& d) { std::ofstream(d.path() / "file") << "x"; }},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        c.make(dir);
        const std::string path = dir.slashed() + c.name;
        const auto before = namesIn(dir.path());
        // The check has to run before create, which may itself change the folder.
        const Result<> checked = OutputFile::checkCreate(path);
        EXPECT_EQ(namesIn(dir.path()), before) << c.what;
        const auto created = OutputFile::create(path);
        // No outcome is written into the table: create is the measure. For the read-only file, for
        // instance, both are expected to fail, and with the same text.
        EXPECT_EQ(checked.has_value(), created.has_value()) << c.what;
        if (!checked && !created) {
            EXPECT_EQ(checked.error().text, created.error().text) << c.what;
        }
        ::SetFileAttributesW(toUtf16(dir.slashed() + "f").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(WindowsFiles, ReadToEndKeepsItsLimit) {
    TempFolder dir;
    std::ofstream(dir.path() / "big") << std::string(1000, 'x');
    const std::string path = dir.slashed() + "big";
    // The limit is inclusive: 1000 bytes pass a limit of 1000 and fail one of 999. The InputFile
    // is a temporary that is gone after this statement, so the result has to own its bytes.
    auto exact = InputFile::open(path)->readToEnd(1000);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->size(), 1000u);
    auto over = InputFile::open(path)->readToEnd(999);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text, "read " + path + ": file larger than 999 bytes");
    EXPECT_EQ(InputFile::maxFileBytes, std::size_t{1} << 30);
}

}  // namespace
}  // namespace photocap::platform
