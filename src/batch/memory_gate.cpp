#include "batch/memory_gate.hpp"

#include <algorithm>

namespace photocap::batch {

MemoryGate::MemoryGate(std::uint64_t budget, std::uint64_t firstGuess) : budget_(budget), largest_(firstGuess) {}

void MemoryGate::start(std::size_t order) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return photos_.empty() || held_ + largest_ <= budget_; });
    photos_[order] = largest_;
    held_ += largest_;
}

void MemoryGate::hold(std::size_t order, std::uint64_t bytes) {
    std::unique_lock lock(mutex_);
    largest_ = std::max(largest_, bytes);
    std::uint64_t& holds = photos_[order];
    if (bytes > holds) {
        changed_.wait(lock, [&] { return photos_.begin()->first == order || held_ - holds + bytes <= budget_; });
    }
    held_ = held_ - holds + bytes;
    const bool shrank = bytes < holds;
    holds = bytes;
    if (shrank) changed_.notify_all();
}

void MemoryGate::finish(std::size_t order) {
    {
        std::lock_guard lock(mutex_);
        const auto photo = photos_.find(order);
        held_ -= photo->second;
        photos_.erase(photo);
    }
    changed_.notify_all();
}

}  // namespace photocap::batch
