// Prints the system's text for each Windows error code given, one per line, as photocap shows it.
// The end-to-end tests ask it under wine, so that their expectations carry the texts of the
// system they run on, never a copy of them.

#include <cstdlib>
#include <string>

#include "platform/console.hpp"
#include "platform/system_text.hpp"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        photocap::platform::printLine(photocap::platform::systemErrorText(std::atoi(argv[i])));
    }
    return 0;
}
