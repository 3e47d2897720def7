#pragma once

namespace photocap::platform {

// An interrupted run (Ctrl-C, a scheduler's SIGTERM, a closed terminal's SIGHUP) ends as that
// signal would, but first removes the output being written, so the earlier output of that photo
// stays as it was. A signal the run was started with ignored (nohup) stays ignored. A file-size
// limit (ulimit -f) makes the write past it fail with its own text instead of killing the process.
void removeUnfinishedOutputOnInterruption();

// Holds back the interrupting signals in the calling thread for its lifetime; one that comes
// meanwhile is taken when the last hold ends. A thread started under a hold never takes them at
// all, so that only the main thread runs the removal above, never racing its own file steps;
// the main thread holds them where a removal in between would undo half a step. Windows has no
// such signals: there it does nothing.
class InterruptionsHeld {
public:
    InterruptionsHeld();
    ~InterruptionsHeld();
    InterruptionsHeld(const InterruptionsHeld&) = delete;
    InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

private:
    // Which of the signals were held already, and stay held.
    [[maybe_unused]] unsigned heldBefore_ = 0;
};

}  // namespace photocap::platform
