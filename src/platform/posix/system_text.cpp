#include "platform/system_text.hpp"

#include <cstring>

namespace photocap::platform {

std::string systemErrorText(int code) {
    char buffer[256];
    // The GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    std::string result = text ? text : "";
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
    if (result.empty()) return "Unknown error " + std::to_string(code);
    return result;
}

}  // namespace photocap::platform
