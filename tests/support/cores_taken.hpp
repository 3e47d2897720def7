#pragma once
// Keeping the test, and the runs it starts, to a few of the cores it may use: the tool sizes its
// workers and its reading ahead by the cores it is allowed.

#include <sched.h>

#include <cstddef>
#include <vector>

namespace photocap::testing {

// The cores this process may run on, as CPU numbers.
inline std::vector<int> allowedCpus() {
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return {0};
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    }
    return cpus;
}

// Keeps this process, and the runs it starts, to the first `count` of `cpus`; the destructor
// gives all of them back.
class CoresTaken {
public:
    CoresTaken(const std::vector<int>& cpus, std::size_t count) : cpus_(cpus) { pinTo(count); }
    ~CoresTaken() { pinTo(cpus_.size()); }
    CoresTaken(const CoresTaken&) = delete;
    CoresTaken& operator=(const CoresTaken&) = delete;

private:
    void pinTo(std::size_t count) const {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (std::size_t i = 0; i < count && i < cpus_.size(); ++i) CPU_SET(cpus_[i], &set);
        ::sched_setaffinity(0, sizeof set, &set);
    }
    std::vector<int> cpus_;
};

}  // namespace photocap::testing
