/*
 * Photos are admitted in order against a shared memory budget: `start` reserves the largest need
 * seen so far, `hold` corrects it, and `finish` gives it back and wakes the waiters.
 */
#include "batch/memory_gate.hpp"

#include <algorithm>

namespace photocap::batch {

MemoryGate::MemoryGate(std::uint64_t budget, std::uint64_t firstGuess, std::size_t photos)
    : budget_(budget), photos_(photos), largest_(std::min(firstGuess, budget)) {}

std::optional<std::size_t> MemoryGate::start() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return started_ == photos_ || holds_.empty() || held_ + largest_ <= budget_; });
    if (started_ == photos_) return std::nullopt;
    const std::size_t order = started_++;
    holds_[order] = largest_;
    held_ += largest_;
    return order;
}

void MemoryGate::hold(std::size_t order, std::uint64_t bytes) {
    const bool known = bytes != UINT64_MAX;
    // An unknown size becomes the whole budget.
    bytes = std::min(bytes, budget_);
    std::unique_lock lock(mutex_);
    // A size not known says nothing of what the next photo will need.
    if (known) largest_ = std::max(largest_, bytes);
    std::uint64_t& holds = holds_[order];
    if (bytes > holds) {
        // The oldest running photo never waits, or growing photos could block each other forever.
        // With budget 100 and two photos at 40 both wanting 70, the older proceeds, taking `held_`
        // to 110.
        changed_.wait(lock, [&] { return holds_.begin()->first == order || held_ - holds + bytes <= budget_; });
    }
    held_ = held_ - holds + bytes;
    const bool shrank = bytes < holds;
    holds = bytes;
    if (shrank) changed_.notify_all();
}

void MemoryGate::finish(std::size_t order) {
    {
        std::lock_guard lock(mutex_);
        const auto photo = holds_.find(order);
        held_ -= photo->second;
        holds_.erase(photo);
    }
    changed_.notify_all();
}

}  // namespace photocap::batch
