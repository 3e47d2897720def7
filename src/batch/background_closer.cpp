/*
 * Handles pass through a queue under one mutex to a single worker thread, which takes the whole
 * queue at once and closes it with the mutex released, so a slow close doesn't hold up callers
 * adding more.
 */
#include "batch/background_closer.hpp"

#include <new>
#include <system_error>
#include <utility>

#include "platform/interruption.hpp"

namespace photocap::batch {

BackgroundCloser::~BackgroundCloser() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    handed_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void BackgroundCloser::close(platform::OwnedHandle handle) {
    if (handle.get() == platform::OwnedHandle::none) return;
    try {
        const std::lock_guard lock(mutex_);
        if (!thread_.joinable()) {
            const platform::InterruptionsHeld held;  // taken by the main thread only
            thread_ = std::thread([this] { closeAsHanded(); });
        }
        toClose_.push_back(std::move(handle));
    } catch (const std::system_error&) {
        return;  // no thread: the handle closes here
    } catch (const std::bad_alloc&) {
        return;
    }
    handed_.notify_one();
}

void BackgroundCloser::waitUntilClosed() {
    std::unique_lock lock(mutex_);
    closed_.wait(lock, [this] { return toClose_.empty() && !closing_; });
}

void BackgroundCloser::closeAsHanded() {
    std::unique_lock lock(mutex_);
    for (;;) {
        handed_.wait(lock, [this] { return ending_ || !toClose_.empty(); });
        // The queue can be empty here only when `ending_` is set, so handles queued before
        // destruction are still closed first.
        if (toClose_.empty()) return;
        std::vector<platform::OwnedHandle> batch = std::exchange(toClose_, {});
        // Set under the same lock that empties the queue; otherwise `waitUntilClosed` could see an
        // empty queue and return while this batch is still open.
        closing_ = true;
        lock.unlock();
        batch.clear();
        lock.lock();
        closing_ = false;
        closed_.notify_all();
    }
}

}  // namespace photocap::batch
