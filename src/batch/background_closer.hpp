#pragma once
// Closes handles on a thread of its own, so that what the system does on a close keeps off the
// caller's path: freeing the blocks of an output replaced by a newer one, above all. The thread
// starts with the first handle; where it can't, the handle is closed in the caller.

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/files.hpp"

namespace photocap::batch {

class BackgroundCloser {
public:
    BackgroundCloser() = default;
    // Closes what is left and ends the thread.
    ~BackgroundCloser();
    BackgroundCloser(const BackgroundCloser&) = delete;
    BackgroundCloser& operator=(const BackgroundCloser&) = delete;

    void close(platform::OwnedHandle handle);
    // Returns once everything handed so far is closed, so that its handles serve again.
    void waitUntilClosed();

private:
    void closeAsHanded();

    std::mutex mutex_;
    std::condition_variable handed_;
    std::vector<platform::OwnedHandle> toClose_;  // guarded by mutex_
    bool ending_ = false;                         // guarded by mutex_
    bool closing_ = false;                        // guarded by mutex_: a batch is being closed
    std::condition_variable closed_;
    std::thread thread_;
};

}  // namespace photocap::batch
