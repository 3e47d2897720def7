// The closer closes what it is handed on its own thread, without waiting for its end, and closes
// whatever is left when it goes; a caller may wait until all it handed is closed. A pipe's write end shows its close as the end of the read end.

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "batch/background_closer.hpp"

namespace photocap::batch {
namespace {

struct Pipe {
    Pipe() {
        std::array<int, 2> ends{};
        EXPECT_EQ(::pipe(ends.data()), 0);
        read = ends[0];
        write = platform::OwnedHandle(ends[1]);
    }
    ~Pipe() { ::close(read); }
    // Whether the write end was closed within the time given: the read end ends.
    bool writeEndClosedWithin(int milliseconds) const {
        pollfd poll{.fd = read, .events = POLLIN, .revents = 0};
        if (::poll(&poll, 1, milliseconds) != 1) return false;
        char byte;
        return ::read(read, &byte, 1) == 0;
    }
    int read = -1;
    platform::OwnedHandle write;
};

TEST(BackgroundCloser, ClosesWhatItIsHandedWhileItLivesAndTheRestAsItGoes) {
    std::vector<Pipe> pipes(4);
    {
        BackgroundCloser closer;
        closer.close(platform::OwnedHandle());  // nothing to close: ignored
        closer.close(std::move(pipes[0].write));
        EXPECT_TRUE(pipes[0].writeEndClosedWithin(10000));
        for (std::size_t i = 1; i < pipes.size(); ++i) closer.close(std::move(pipes[i].write));
    }
    for (const Pipe& pipe : pipes) EXPECT_TRUE(pipe.writeEndClosedWithin(0));
}

TEST(BackgroundCloser, WaitingReturnsOnceAllHandedIsClosed) {
    std::vector<Pipe> pipes(8);
    BackgroundCloser closer;
    closer.waitUntilClosed();  // nothing handed yet
    for (Pipe& pipe : pipes) closer.close(std::move(pipe.write));
    closer.waitUntilClosed();
    for (const Pipe& pipe : pipes) EXPECT_TRUE(pipe.writeEndClosedWithin(0));
}

}  // namespace
}  // namespace photocap::batch
