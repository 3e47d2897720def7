// Loaded into the tool under test with LD_PRELOAD, to widen the moments a signal can fall into
// while an output takes its name, or to take away the ways of linking an unnamed file.
//   SLOW_FILE_STEPS_MS=N  linkat and rename return N ms late, and the removal of a temporary
//                         3N ms late, each after doing its work
//   LINKAT_REFUSED=1      every linkat fails with ENOENT, as where /proc is missing and linking a
//                         descriptor needs a privilege

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <time.h>

namespace {

using Linkat = int (*)(int, const char*, int, const char*, int);
using Rename = int (*)(const char*, const char*);
using Unlink = int (*)(const char*);

// Looked up once as the library loads: unlink is also called from the tool's signal handler.
struct Settings {
    long delayMs = 0;
    bool linkatRefused = false;
    Linkat linkat = nullptr;
    Rename rename = nullptr;
    Unlink unlink = nullptr;
} settings;

__attribute__((constructor)) void load() {
    const char* delay = std::getenv("SLOW_FILE_STEPS_MS");
    const char* refused = std::getenv("LINKAT_REFUSED");
    settings.delayMs = delay != nullptr ? std::atol(delay) : 0;
    settings.linkatRefused = refused != nullptr && std::strcmp(refused, "1") == 0;
    settings.linkat = reinterpret_cast<Linkat>(::dlsym(RTLD_NEXT, "linkat"));
    settings.rename = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    settings.unlink = reinterpret_cast<Unlink>(::dlsym(RTLD_NEXT, "unlink"));
}

// Returns the real call's result, errno as it left it, `ms` later.
int lateBy(long ms, int result) {
    const int code = errno;
    timespec wait{ms / 1000, (ms % 1000) * 1000000};
    while (ms > 0 && ::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
    errno = code;
    return result;
}

}  // namespace

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (settings.linkatRefused) {
        errno = ENOENT;
        return -1;
    }
    return lateBy(settings.delayMs, settings.linkat(fromFolder, from, toFolder, to, flags));
}

extern "C" int rename(const char* from, const char* to) {
    return lateBy(settings.delayMs, settings.rename(from, to));
}

extern "C" int unlink(const char* path) {
    const int result = settings.unlink(path);
    return std::strstr(path, "/.photocap-") != nullptr ? lateBy(3 * settings.delayMs, result) : result;
}
