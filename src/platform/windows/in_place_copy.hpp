#pragma once
// The last way to put an output in place when another program's handle keeps its name from being
// replaced for good, but lets the file be written: the old create-always wrote into it too. Only
// a run stopped during this copy can leave a cut-off output.

#include <string>
#include <windows.h>

#include "error.hpp"

namespace photocap::platform {

// Copies all of `source` (open for reading) into the file at `target` (a full path) itself,
// truncated first, when that is a regular file with exactly one link, lying in the folder of
// `source`, that this process may open for writing; `path` names it in "write PATH: TEXT" when
// the copy fails part way. false, with nothing changed, when the file is not such a file or
// does not open for writing.
Result<bool> copyInPlace(HANDLE source, const std::wstring& target, const std::string& path);

}  // namespace photocap::platform
