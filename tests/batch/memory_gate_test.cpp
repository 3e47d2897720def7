// The memory gate of photos looked at side by side: what waits, what goes on, and that some photo
// always goes on.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "batch/memory_gate.hpp"

namespace photocap::batch {
namespace {
using namespace std::chrono_literals;

// Whether `step` is still waiting after a while.
bool stillWaiting(const std::future<void>& step) { return step.wait_for(50ms) == std::future_status::timeout; }

TEST(MemoryGate, AGrowthThatWouldPassTheBudgetWaitsForRoom) {
    MemoryGate gate(100, 10, 10);
    ASSERT_EQ(gate.start(), 0u);
    gate.hold(0, 40);
    ASSERT_EQ(gate.start(), 1u);  // 40 held and a guess of 40 fit
    auto grows = std::async(std::launch::async, [&] { gate.hold(1, 70); });
    EXPECT_TRUE(stillWaiting(grows));
    gate.hold(0, 20);  // shrinking makes room
    EXPECT_EQ(grows.wait_for(5s), std::future_status::ready);
    gate.finish(0);
    gate.finish(1);
}

TEST(MemoryGate, TheEarliestPhotoHeldNeverWaitsToGrow) {
    MemoryGate gate(100, 10, 10);
    ASSERT_EQ(gate.start(), 0u);
    ASSERT_EQ(gate.start(), 1u);
    gate.hold(1, 85);
    auto grows = std::async(std::launch::async, [&] { gate.hold(0, 90); });
    EXPECT_EQ(grows.wait_for(5s), std::future_status::ready);
    gate.finish(0);
    gate.finish(1);
}

TEST(MemoryGate, AStartWaitsWhileTheLargestPhotoSoFarWouldNotFit) {
    MemoryGate gate(100, 10, 10);
    ASSERT_EQ(gate.start(), 0u);
    gate.hold(0, 70);
    auto starts = std::async(std::launch::async, [&] { EXPECT_EQ(gate.start(), 1u); });
    EXPECT_TRUE(stillWaiting(starts));
    gate.finish(0);  // nothing held: a photo always starts then
    EXPECT_EQ(starts.wait_for(5s), std::future_status::ready);
    gate.finish(1);
}

TEST(MemoryGate, ASizeNotKnownTakesTheWholeBudgetButLeavesTheGuess) {
    MemoryGate gate(100, 10, 10);
    ASSERT_EQ(gate.start(), 0u);
    gate.hold(0, UINT64_MAX);
    auto starts = std::async(std::launch::async, [&] { EXPECT_EQ(gate.start(), 1u); });
    EXPECT_TRUE(stillWaiting(starts));
    gate.hold(0, 5);
    EXPECT_EQ(starts.wait_for(5s), std::future_status::ready);
    // The guess is still 10: the eight photos left start beside the two, and then none is left.
    for (std::size_t order = 2; order < 10; ++order) {
        auto next = std::async(std::launch::async, [&] { EXPECT_EQ(gate.start(), order); });
        ASSERT_EQ(next.wait_for(5s), std::future_status::ready) << order;
    }
    EXPECT_EQ(gate.start(), std::nullopt);
    for (std::size_t order = 0; order < 10; ++order) gate.finish(order);
}

// Many photos of random sizes on many threads: every one ends, and the bytes held pass the budget
// by no more than one photo's growth.
TEST(MemoryGate, EveryPhotoEndsAndTheHeldBytesStayBounded) {
    constexpr std::uint64_t budget = 1000, largestPhoto = 400;
    constexpr std::size_t photos = 400;
    MemoryGate gate(budget, 100, photos);
    std::atomic<std::size_t> ended{0};
    std::atomic<std::uint64_t> held{0}, peak{0};
    const auto work = [&](unsigned seed) {
        std::mt19937 random(seed);
        while (const auto order = gate.start()) {
            std::uint64_t mine = 0;
            for (int step = 0; step < 3; ++step) {
                const std::uint64_t bytes = random() % largestPhoto;
                // Counted the safe way round: less before the gate hears of it, more after.
                if (bytes < mine) held -= mine - bytes;
                gate.hold(*order, bytes);
                if (bytes > mine) held += bytes - mine;
                mine = bytes;
                const std::uint64_t now = held.load();
                std::uint64_t seen = peak.load();
                while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                }
            }
            held -= mine;
            gate.finish(*order);
            ++ended;
        }
    };
    {
        std::vector<std::jthread> threads;
        for (unsigned i = 0; i < 12; ++i) threads.emplace_back(work, i);
    }
    EXPECT_EQ(ended.load(), photos);
    EXPECT_LE(peak.load(), budget + largestPhoto);
}

}  // namespace
}  // namespace photocap::batch
