#pragma once
// What an output keeps when a new file replaces it: writing into the old file in place kept its
// access rules and its creation time, so the new file takes them over before it gets the name.

#include <string>
#include <windows.h>

namespace photocap::platform {

// Gives `replacement` (open with WRITE_DAC and FILE_WRITE_ATTRIBUTES) the DACL, the creation
// time and the not-indexed attribute of the regular file at `name` (a full path) itself. A
// name that holds nothing, a link or a folder leaves the replacement as a new file is, and so
// does an old file that does not show its rules: a best effort, since the output is no less
// complete without them.
void keepWhatTheReplacedHad(const std::wstring& name, HANDLE replacement);

}  // namespace photocap::platform
