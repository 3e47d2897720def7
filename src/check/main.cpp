// photocap-check: every photo photocap would refuse in this working folder, with the text photocap
// would stop at, in one pass that writes nothing.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/photo_listing.hpp"
#include "batch/run_files.hpp"
#include "check/check_report.hpp"
#include "check/parallel_check.hpp"
#include "error.hpp"
#include "imaging/picture/picture_errors.hpp"
#include "platform/console.hpp"
#include "platform/cores.hpp"
#include "platform/memory.hpp"

#ifndef PHOTOCAP_VERSION
#error "the build names the version"
#endif

namespace photocap::check {
namespace {

constexpr std::string_view usage =
    "usage: photocap-check [-0]\n"
    "Run in photocap's working folder: lists every photo photocap would refuse there, with the\n"
    "text photocap would stop at, then a summary. Nothing is written.\n"
    "  -0         only the names of the refused photos, each ended by a NUL byte\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "Exit status: 0 when every photo is ready, 1 when photocap would stop, 2 on a usage error.\n";

enum class Output { report, names };

// Help and version may both be set; run() tests help first, so help wins.
struct Options {
    Output output = Output::report;
    bool help = false, version = false;
};

// The options, or the text of a usage error.
std::expected<Options, std::string> parseOptions(int argc, char** argv) {
    Options options;
    // Starts at 1 to pass over the program name. The whole command line is read before anything is
    // acted on, so a wrong argument after --help is still a usage error.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-0") {
            options.output = Output::names;
        } else if (arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg.starts_with('-')) {
            // A lone "-" ends up here too, since it starts with a dash and matches no option.
            return std::unexpected("unknown option " + std::string(arg));
        } else {
            return std::unexpected("no arguments are taken: " + std::string(arg));
        }
    }
    return options;
}

// A failure before any photo ends the check as it ends photocap's run; with -0 standard output
// holds names only, so it is told on standard error.
int stopBeforeAnyPhoto(Output output, const Error& err) {
    const std::string line = stopBeforeAnyPhotoLine(err.text);
    if (output == Output::names) {
        platform::writeError(line + "\n");
    } else {
        platform::printLine(line);
    }
    return 1;
}

// Lists the photos and loads the font first, since a failure of either ends the check with status
// 1 before a worker starts. After that a refusal is a result, not a failure: it is collected, and
// the remaining photos are still checked.
int checkFolder(Output output) {
    const std::string inputDirectory(batch::inputDirectory);
    auto names = batch::listPhotos(inputDirectory);
    if (!names) return stopBeforeAnyPhoto(output, names.error());
    auto ttffont = batch::loadFont(batch::fontFile);
    if (!ttffont) return stopBeforeAnyPhoto(output, ttffont.error());

    std::vector<std::string> refusals;
    // The memory budget is not named here, so it keeps its default of 176 MiB.
    const CheckSettings settings{.inputDirectory = inputDirectory,
                                 .outputDirectory = std::string(batch::outputDirectory),
                                 .threads = platform::availableCores()};
    // The callback runs on this thread, in listing order, so it can print and append to the
    // refusals without a lock, and each refusal appears as soon as its turn comes.
    checkInOrder(settings, *names, *ttffont, [&](std::size_t index, const std::optional<Error>& refusal) {
        if (!refusal) return;
        refusals.push_back(refusal->text);
        if (output == Output::names) {
            // The NUL is built as a one-character string because appending the literal "\0" would
            // stop at its first byte and add nothing.
            platform::printText((*names)[index] + std::string(1, '\0'));
        } else {
            platform::printLine(refusalLine((*names)[index], refusal->text));
        }
    });
    const bool allReady = refusals.empty();
    // Skipped with -0, where the summary would be read as part of a name.
    if (output == Output::report) platform::printText(summary(names->size(), refusals));
    return allReady ? 0 : 1;
}

int run(int argc, char** argv) {
    const auto options = parseOptions(argc, argv);
    if (!options) {
        // The usage goes to standard error here, but to standard output when asked for with
        // --help.
        platform::writeError("photocap-check: " + options.error() + "\n" + std::string(usage));
        return 2;
    }
    if (options->help) {
        platform::printText(usage);
        return 0;
    }
    if (options->version) {
        // The two literals are joined at compile time, so PHOTOCAP_VERSION must be defined as a
        // quoted string.
        platform::printLine("photocap-check " PHOTOCAP_VERSION);
        return 0;
    }
    // The platform calls come before checkFolder, and so before the worker threads exist; usage
    // errors, --help and --version have already returned.
    platform::ignoreBrokenPipes();
    platform::keepStandardStreamsApart();
    platform::keepLargeBlocksForReuse();
    platform::boundThreadReservations();
    // Both callables return an exit status. The second words running out of memory through the
    // same path as a failed listing or font, so it respects -0 and gives 1.
    return imaging::catchingOutOfMemory([&] { return checkFolder(options->output); },
                                        [&] { return stopBeforeAnyPhoto(options->output, imaging::outOfMemory()); });
}

}  // namespace
}  // namespace photocap::check

int main(int argc, char** argv) { return photocap::check::run(argc, argv); }
