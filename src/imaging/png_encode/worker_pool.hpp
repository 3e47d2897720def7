#pragma once
// A fixed set of worker threads that lives as long as its owner and runs posted tasks. A task is
// told the index of the worker that runs it, so it can use that worker's own scratch memory without
// a lock. Idle workers sleep on a condition variable.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace photocap::imaging {

class WorkerPool {
public:
    using Task = std::function<void(unsigned worker)>;
    enum class Priority { normal, urgent };

    // Starts up to `threads` workers (at least one is asked for). Should the system refuse to start
    // any, tasks run on the posting thread instead, so a caller must never hold a lock that its
    // tasks take while it posts.
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The number of distinct worker indices a task can see, at least 1.
    unsigned size() const { return threads_.empty() ? 1 : static_cast<unsigned>(threads_.size()); }

    // Urgent tasks are taken before every normal task still waiting.
    void post(Task task, Priority priority = Priority::normal);

    // Runs job(index, worker) for every index below count and returns when all have finished.
    void forEach(std::size_t count, const std::function<void(std::size_t index, unsigned worker)>& job);

private:
    void serve(unsigned worker);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> urgent_;
    std::deque<Task> normal_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace photocap::imaging
