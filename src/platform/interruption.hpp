#pragma once

namespace photocap::platform {

// An interrupted run (Ctrl-C, a scheduler's SIGTERM, a closed terminal's SIGHUP) ends as that
// signal would, but first removes the output being written, so the earlier output of that photo
// stays as it was. A signal the run was started with ignored (nohup) stays ignored. A file-size
// limit (ulimit -f) makes the write past it fail with its own text instead of killing the process.
void removeUnfinishedOutputOnInterruption();

}  // namespace photocap::platform
