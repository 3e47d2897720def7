#pragma once
// Bounds the memory of photos looked at side by side: each tells what it holds as it goes, and a
// photo starts, or grows, only while the bytes held stay within the budget. The photo that started
// first among those held never waits to grow, so one always goes on, and a photo larger than the
// whole budget is still looked at, alone at worst; beyond the budget, then, is at most what that
// one photo grew by while the others held the rest.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace photocap::batch {

class MemoryGate {
public:
    // For `photos` photos; `firstGuess`: what a photo is taken to need before any has told what it
    // holds.
    MemoryGate(std::uint64_t budget, std::uint64_t firstGuess, std::size_t photos);

    // Waits until the next photo may start: until the bytes held and the most any photo has held
    // so far fit the budget, or nothing is held. That much is held for it until it tells more
    // exactly. Its number: photos are numbered from 0 in the order they start; nothing once every
    // photo has started.
    std::optional<std::size_t> start();
    // Photo `order` now holds `bytes` in all, counted as the whole budget at most (for a size not
    // known, UINT64_MAX). Growing waits while that would pass the budget, unless it is the
    // earliest photo held.
    void hold(std::size_t order, std::uint64_t bytes);
    void finish(std::size_t order);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::uint64_t budget_;
    const std::size_t photos_;
    std::uint64_t largest_;                      // guarded by mutex_
    std::uint64_t held_ = 0;                     // guarded by mutex_
    std::size_t started_ = 0;                    // guarded by mutex_
    std::map<std::size_t, std::uint64_t> holds_;  // guarded by mutex_: each photo held, its bytes
};

}  // namespace photocap::batch
