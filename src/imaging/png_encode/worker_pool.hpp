#pragma once
// A fixed set of worker threads that lives as long as its owner and runs posted tasks. A task is
// told the index of the worker that runs it, so it can use that worker's own scratch memory without
// a lock. Idle workers sleep on a condition variable. A posted task must not throw: nothing may
// leave a worker's thread, so each task turns its own failures into values.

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

    // Starts `threads` workers; for one (or none) it starts no thread at all and tasks run on the
    // posting thread, as they also do should the system refuse to start any. A caller must
    // therefore never hold a lock that its tasks take while it posts. A thread the system refuses
    // (std::system_error, or no memory for it) leaves the pool with the workers started so far:
    // the encoding is slower, never different.
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The number of distinct worker indices a task can see, at least 1.
    unsigned size() const { return threads_.empty() ? 1 : static_cast<unsigned>(threads_.size()); }
    // Whether tasks run on worker threads rather than on the posting thread.
    bool threaded() const { return !threads_.empty(); }

    // Tasks are taken in the order posted.
    void post(Task task);
    // A task ahead of its turn: taken, in the order posted, only when no task posted with post()
    // waits, so work done ahead fills the time the work in hand leaves idle and never delays it.
    void postAhead(Task task);

    // Runs job(index, worker) for every index below count and returns when all have finished. An
    // exception of a job, or of the posting, is carried to the caller and thrown there once every
    // posted job has finished.
    void forEach(std::size_t count, const std::function<void(std::size_t index, unsigned worker)>& job);

private:
    void serve(unsigned worker);
    void enqueue(Task task, std::deque<Task>& queue);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::deque<Task> tasksAhead_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace photocap::imaging
