// Holds a file open as another program would (a viewer, a virus scan, a sync client), for the
// end-to-end tests under wine:
//   windows_file_holder PATH SHARING SECONDS
// SHARING is "read-write" (others may read and write the file, but not delete or rename over it)
// or "none". Prints "held" once the file is open, then keeps it open until a line or the end
// comes on standard input, or the seconds have passed; exits 1 when the file does not open.

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string path = argv[1];
    const DWORD sharing = std::string(argv[2]) == "read-write" ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("not held: %lu\n", ::GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);

    std::mutex mutex;
    std::condition_variable told;
    bool released = false;
    // The reader may still wait on standard input when the process ends: exiting ends it too.
    std::thread([&] {
        std::string line;
        std::getline(std::cin, line);
        const std::lock_guard lock(mutex);
        released = true;
        told.notify_one();
    }).detach();
    std::unique_lock lock(mutex);
    told.wait_for(lock, std::chrono::seconds(std::atoi(argv[3])), [&] { return released; });
    ::CloseHandle(file);
    std::fflush(stdout);
    std::_Exit(0);
}
