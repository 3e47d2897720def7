/*
 * Runs tasks on a fixed set of threads that share two queues under one mutex, or directly on the
 * posting thread when there are no workers. Posting adds to a queue and wakes one worker; each
 * worker loops, taking from the ahead queue only while the ordinary one is empty. Destruction lets
 * the workers empty both queues before joining them.
 */
#include "imaging/png_encode/worker_pool.hpp"

#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "platform/interruption.hpp"

namespace photocap::imaging {

WorkerPool::WorkerPool(unsigned threads) {
    if (threads <= 1) return;
    // Reserved before any thread runs, so adding a started thread never has to reallocate.
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        try {
            const platform::InterruptionsHeld held;  // taken by the main thread only
            threads_.emplace_back([this, i] { serve(i); });
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        // Set under the mutex, or a worker between testing its condition and falling asleep could
        // miss the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void WorkerPool::post(Task task) { enqueue(std::move(task), tasks_); }

void WorkerPool::postAhead(Task task) { enqueue(std::move(task), tasksAhead_); }

void WorkerPool::enqueue(Task task, std::deque<Task>& queue) {
    if (threads_.empty()) {
        // Runs before the post returns, with no lock held, so the task may itself post.
        task(0);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue.push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkerPool::forEach(std::size_t count,
                         const std::function<void(std::size_t index, unsigned worker)>& job) {
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    std::size_t left = count;
    std::exception_ptr failure;
    const auto finish = [&](std::size_t jobs, std::exception_ptr error) {
        // Notifying under the lock keeps the waiting caller from returning and destroying these
        // locals too early.
        std::lock_guard lock(doneMutex);
        if (error && !failure) failure = std::move(error);
        left -= jobs;
        if (left == 0) doneSignal.notify_one();
    };
    for (std::size_t index = 0; index < count; ++index) {
        try {
            // References are fine because forEach outlives its jobs; index is copied since the
            // loop moves on. If posting index 2 of 5 fails, 3 are written off and 2 awaited.
            post([&, index](unsigned worker) {
                std::exception_ptr error;
                try {
                    job(index, worker);
                } catch (...) {
                    error = std::current_exception();
                }
                finish(1, std::move(error));
            });
        } catch (...) {
            // The jobs not posted will never finish on their own; the posted ones still run.
            finish(count - index, std::current_exception());
            break;
        }
    }
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return left == 0; });
    if (failure) std::rethrow_exception(failure);
}

void WorkerPool::serve(unsigned worker) {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty() || !tasksAhead_.empty(); });
            std::deque<Task>& queue = tasks_.empty() ? tasksAhead_ : tasks_;
            if (queue.empty()) return;  // stopping, and nothing is left to run
            task = std::move(queue.front());
            queue.pop_front();
        }
        task(worker);
    }
}

}  // namespace photocap::imaging
