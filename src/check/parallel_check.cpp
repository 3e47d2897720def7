/*
 * Worker threads check the photos in whatever order they finish, while the calling thread hands
 * the verdicts on in the order of the names. Each worker gets an index from the memory gate,
 * reports to the gate the bytes its photo holds, and stores the verdict in a table guarded by a
 * mutex, where the calling thread waits for each index in turn.
 */
#include "check/parallel_check.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "batch/memory_gate.hpp"
#include "batch/photo_check.hpp"

namespace photocap::check {
namespace {

// The verdicts as the workers find them, taken in order by the calling thread.
class Verdicts {
public:
    explicit Verdicts(std::size_t count) : verdicts_(count), done_(count, false) {}

    void give(std::size_t index, std::optional<Error> verdict) {
        {
            std::lock_guard lock(mutex_);
            verdicts_[index] = std::move(verdict);
            done_[index] = true;
        }
        given_.notify_all();
    }

    std::optional<Error> take(std::size_t index) {
        std::unique_lock lock(mutex_);
        // The condition is tested before sleeping, so a verdict given early is not missed, and a
        // wake-up for another index just waits again.
        given_.wait(lock, [&] { return done_[index]; });
        // Moves the verdict out, so each index is to be taken once.
        return std::move(verdicts_[index]);
    }

private:
    std::mutex mutex_;
    std::condition_variable given_;
    std::vector<std::optional<Error>> verdicts_;  // guarded by mutex_
    std::vector<bool> done_;                      // guarded by mutex_
};

}  // namespace

void checkInOrder(const CheckSettings& settings, const std::vector<std::string>& names, const imaging::Font& ttffont,
                  const std::function<void(std::size_t, const std::optional<Error>&)>& verdict) {
    Verdicts verdicts(names.size());
    batch::MemoryGate gate(settings.memoryBudget, firstGuess, names.size());
    const auto work = [&] {
        while (const auto index = gate.start()) {
            auto refusal = batch::checkPhoto(settings.inputDirectory, settings.outputDirectory, names[*index], ttffont,
                                             [&](std::uint64_t bytes) { gate.hold(*index, bytes); });
            gate.finish(*index);
            verdicts.give(*index, std::move(refusal));
        }
    };
    // Declared after the gate and the verdicts, so the threads are joined before what they refer
    // to is destroyed.
    std::vector<std::jthread> workers;
    // At most one thread per photo and at least one: 16 threads for 3 photos become 3.
    const unsigned threads = std::max(1u, std::min<unsigned>(settings.threads, static_cast<unsigned>(names.size())));
    for (unsigned i = 0; i < threads; ++i) workers.emplace_back(work);
    for (std::size_t index = 0; index < names.size(); ++index) verdict(index, verdicts.take(index));
}

}  // namespace photocap::check
