#pragma once
// Writes of UTF-8 bytes to a console, which takes UTF-16 characters. A write may end inside a
// character; its first bytes are then kept and go out with the rest of it in the next write, so
// the console shows the character, not a replacement for each part. The console itself is a sink
// given at construction, so no console is needed to test this.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace photocap::platform {

class ConsoleWriter {
public:
    using Sink = std::function<void(std::wstring_view)>;

    explicit ConsoleWriter(Sink sink) : sink_(std::move(sink)) {}

    // Hands the sink, in one call, the characters of the bytes kept from before and these, up to
    // an incomplete character at their end, which is kept. Bytes that are not UTF-8 become U+FFFD,
    // one each. Nothing is handed over when no character is complete.
    void write(std::string_view bytes);

    // Hands over the bytes still kept, which nothing will complete now, as U+FFFD each.
    void finish();

private:
    Sink sink_;
    std::mutex mutex_;
    std::string pending_;
};

// How many bytes at the end of the text begin a character without ending it: 0 to 3.
std::size_t incompleteCharacterTail(std::string_view bytes);

}  // namespace photocap::platform
