#pragma once
// The run's two output streams and its end. Text crosses as UTF-8 bytes on both systems; on a
// Windows console it is shown as UTF-16, redirected it goes out unchanged. Nothing is buffered:
// each call is a single write, so a line is out before the next step starts. Only main writes to
// these streams.

#include <string_view>

namespace photocap::platform {

// Each writes the text and one line feed in a single write(2), unbuffered, so the line reaches the
// stream before the next step begins. A failed write to standard output is ignored by design.
void printLine(std::string_view text);
// Writes the text to standard output as it is, in a single write, like printLine.
void printText(std::string_view text);
// Writes the text as it is (the caller decides on the line feed), in a single write.
void writeError(std::string_view text);

// Standard output closed on the far side must not kill the process: the write just fails.
void ignoreBrokenPipes();

// A standard stream the process was started without is opened on /dev/null, so that no file the
// run opens can take its number and receive the report lines.
void keepStandardStreamsApart();

[[noreturn]] void exitProcess(int status);

}  // namespace photocap::platform
