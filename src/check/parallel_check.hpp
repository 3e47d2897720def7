#pragma once
// The photos of a run checked side by side (batch::checkPhoto), their verdicts handed on in the
// run's order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "imaging/font/font.hpp"

namespace photocap::check {

// What the photos checked at once may hold in all (batch::MemoryGate), and what one is taken to
// need before any has said. A noisy 24 MP JPEG needs 16 MiB at most (its caption rows; its file,
// dropped before them, is 8 MiB), a 12 MP one 11 MiB: the budget lets 11 and 16 of them at once,
// and keeps the peak well below 256 MiB.
inline constexpr std::uint64_t memoryBudget = std::uint64_t{176} << 20;
inline constexpr std::uint64_t firstGuess = std::uint64_t{24} << 20;

struct CheckSettings {
    std::string inputDirectory, outputDirectory;
    unsigned threads = 1;
    std::uint64_t memoryBudget = check::memoryBudget;
};

// Checks every photo of `names` on `settings.threads` threads, the calling one waiting; `verdict`
// gets each photo's index and its refusal (nothing when ready), on the calling thread, in the
// order of `names`, as soon as the photos before it are handed on.
void checkInOrder(const CheckSettings& settings, const std::vector<std::string>& names, const imaging::Font& ttffont,
                  const std::function<void(std::size_t, const std::optional<Error>&)>& verdict);

}  // namespace photocap::check
