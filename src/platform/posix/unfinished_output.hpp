#pragma once
// The one output temporary that has a name in the output folder at a time, kept where a signal
// handler and the end of the process can still remove it.

#include <string>

namespace photocap::platform {

// Takes the place of any name remembered before. A name too long to keep is not remembered.
void rememberUnfinishedOutput(const std::string& temporary);
void forgetUnfinishedOutput();
// Removes the remembered temporary, if any; safe inside a signal handler.
void removeUnfinishedOutput();

}  // namespace photocap::platform
