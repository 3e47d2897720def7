#pragma once

#include <string>

namespace photocap::platform {

// The operating system's message for an error code, without trailing line breaks.
std::string systemErrorText(int code);

}  // namespace photocap::platform
