#include "platform/file_identity.hpp"

#include <ctime>
#include <sys/stat.h>

namespace photocap::platform {
namespace {

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;

std::int64_t nanosecondsOf(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * nanosecondsPerSecond + time.tv_nsec;
}

FileIdentity identityFrom(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_size), nanosecondsOf(info.st_mtim), nanosecondsOf(info.st_ctim)};
}

// How long after a change its stamp can still be given again: the tick of the kernel's coarse
// clock, or two seconds on a file system that keeps whole (FAT: even) seconds only.
std::int64_t stampTick(std::int64_t stamp) {
    if (stamp % nanosecondsPerSecond == 0) return 2 * nanosecondsPerSecond;
    struct timespec resolution {};
    if (::clock_getres(CLOCK_REALTIME_COARSE, &resolution) != 0) return nanosecondsPerSecond;
    return nanosecondsOf(resolution);
}

}  // namespace

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat info {};
    // Follows links: a link gets its target's identity.
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return identityFrom(info);
}

std::optional<FileIdentity> identityOf(const InputFile& file) {
    struct stat info {};
    if (::fstat(static_cast<int>(file.handle_.get()), &info) != 0) return std::nullopt;
    return identityFrom(info);
}

// Only the change time counts: the system sets it from its clock at every change, while the
// modification time is whatever a copy kept (a camera's clock, say, set ahead).
bool laterChangesShow(const FileIdentity& identity) {
    struct timespec now {};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    return nanosecondsOf(now) - identity.changed > stampTick(identity.changed);
}

}  // namespace photocap::platform
