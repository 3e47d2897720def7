#include "imaging/png_encode/worker_pool.hpp"

#include <system_error>
#include <utility>

namespace photocap::imaging {

WorkerPool::WorkerPool(unsigned threads) {
    if (threads == 0) threads = 1;
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        try {
            threads_.emplace_back([this, i] { serve(i); });
        } catch (const std::system_error&) {
            break;  // fewer workers than asked for: the encoding is slower, never different
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void WorkerPool::post(Task task, Priority priority) {
    if (threads_.empty()) {
        task(0);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        (priority == Priority::urgent ? urgent_ : normal_).push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkerPool::forEach(std::size_t count,
                         const std::function<void(std::size_t index, unsigned worker)>& job) {
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    std::size_t left = count;
    for (std::size_t index = 0; index < count; ++index) {
        post([&, index](unsigned worker) {
            job(index, worker);
            std::lock_guard lock(doneMutex);
            if (--left == 0) doneSignal.notify_one();
        });
    }
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return left == 0; });
}

void WorkerPool::serve(unsigned worker) {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !urgent_.empty() || !normal_.empty(); });
            auto& queue = !urgent_.empty() ? urgent_ : normal_;
            if (queue.empty()) return;  // stopping, and nothing is left to run
            task = std::move(queue.front());
            queue.pop_front();
        }
        task(worker);
    }
}

}  // namespace photocap::imaging
