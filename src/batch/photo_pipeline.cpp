#include "batch/photo_pipeline.hpp"

#include <mutex>
#include <new>
#include <shared_mutex>
#include <system_error>
#include <utility>

#include "platform/interruption.hpp"

namespace photocap::batch {

Result<imaging::Canvas*> Photo::canvas() {
    if (!read_.canvas) return std::unexpected(read_.canvas.error());
    return &*read_.canvas;
}

PhotoPipeline::PhotoPipeline(std::string directory, std::vector<std::string> names, const imaging::Font& ttffont,
                             unsigned threads, std::size_t canvases)
    : directory_(std::move(directory)),
      names_(std::move(names)),
      ttffont_(ttffont),
      canvases_(threads > 1 ? canvases : 0),
      writer_(threads) {}

PhotoPipeline::~PhotoPipeline() {
    for (Ahead& ahead : ahead_) {
        if (ahead.reader.joinable()) ahead.reader.join();
    }
}

Photo* PhotoPipeline::next() {
    inHand_.reset();
    if (handedOut_ == names_.size()) return nullptr;
    const std::size_t index = handedOut_++;
    bool failedAhead = false;
    std::optional<PhotoRead> read = takeReadAhead(pathOf(index), failedAhead);
    if (!read) read = readInTurn(index, failedAhead);
    inHand_.emplace(Photo(names_[index], std::move(*read)));
    // A photo that fails ends the run in its turn: reading beyond it would be in vain.
    if (inHand_->read_.complete()) startReadingAhead(nullptr);
    return &*inHand_;
}

// Read here and now, the first photo above all: the photos after it start reading beside it. A
// failure beside them may be theirs, memory or file handles they hold: it is final only once the
// photo is read alone, as a run taking one photo at a time reads it. A photo whose read ahead
// failed is read alone at once.
PhotoRead PhotoPipeline::readInTurn(std::size_t index, bool alone) {
    if (alone) {
        dropWorkAhead();
    } else {
        startReadingAhead(nullptr, 1);
    }
    PhotoRead read = readPhoto(pathOf(index), names_[index], ttffont_, &writer_, !ahead_.empty(), std::move(spare_));
    if (read.failed() && dropWorkAhead()) {
        read = PhotoRead{};  // what the failed read holds goes first
        read = readPhoto(pathOf(index), names_[index], ttffont_, &writer_, false);
    }
    return read;
}

bool PhotoPipeline::dropWorkAhead() {
    const bool held = !ahead_.empty() || spare_.sizeBytes() > 0;
    for (Ahead& ahead : ahead_) {
        if (ahead.reader.joinable()) ahead.reader.join();
    }
    ahead_.clear();
    spare_ = imaging::Canvas();
    // The outputs replaced so far hold file handles too.
    closer_.waitUntilClosed();
    return held;
}

// The photo read ahead for this turn, when there is one and it still serves; its canvas goes
// before another is made.
std::optional<PhotoRead> PhotoPipeline::takeReadAhead(const std::string& path, bool& failed) {
    if (ahead_.empty()) return std::nullopt;
    Ahead& ahead = ahead_.front();
    ahead.reader.join();
    std::optional<PhotoRead> read;
    failed = !ahead.read || ahead.read->failed();
    if (!failed && stillValid(ahead, path)) read = std::move(ahead.read);
    ahead_.pop_front();
    return read;
}

std::size_t PhotoPipeline::canvasesHeld() const {
    const bool inHandHolds = inHand_ && inHand_->read_.canvas && inHand_->read_.canvas->sizeBytes() > 0;
    return ahead_.size() + (inHandHolds ? 1 : 0);
}

void PhotoPipeline::startReadingAhead(const std::string* writtenOutput, std::size_t canvasesBeingRead) {
    while (canvasesHeld() + canvasesBeingRead < canvases_ && nextIndex() < names_.size()) {
        const std::size_t index = nextIndex();
        try {
            Ahead& ahead = ahead_.emplace_back();
            if (writtenOutput != nullptr) ahead.writtenSince.push_back(*writtenOutput);
            // The first photo started takes over the spare canvas; it held a canvas's place already.
            const platform::InterruptionsHeld held;  // taken by the main thread only
            ahead.reader = std::thread([this, &ahead, path = pathOf(index), name = names_[index],
                                        reused = std::move(spare_)]() mutable {
                // Whatever goes wrong here, the photo's turn reads it again: nothing leaves the thread.
                try {
                    PhotoFiles files = [&] {
                        const std::shared_lock reading(filesGate_);
                        return readPhotoFiles(path);
                    }();
                    ahead.read = decodePhoto(std::move(files), name, ttffont_, &writer_, true, std::move(reused));
                } catch (...) {
                    ahead.read.reset();
                }
            });
        } catch (const std::system_error&) {
            // Without a thread the photo is read in its turn, as on one core.
            ahead_.pop_back();
            return;
        } catch (const std::bad_alloc&) {
            if (!ahead_.empty() && !ahead_.back().reader.joinable()) ahead_.pop_back();
            return;
        }
    }
}

// What was read ahead serves if it is all there and came from the file the name leads to now, as
// it was when its read began, and that file is none of the outputs written since it was read: the
// run reads from such a written file in its turn, or from whatever replaced it.
bool PhotoPipeline::stillValid(const Ahead& ahead, const std::string& path) {
    const PhotoRead& read = *ahead.read;
    if (!read.complete()) return false;  // read again: the failure is shown as that read finds it
    if (!read.changesShow) return false;  // changed so lately that a change since may not show
    const auto now = platform::identityOf(path);
    if (!now || *now != *read.source) return false;
    for (const std::string& output : ahead.writtenSince) {
        if (platform::identityOf(output) == read.source) return false;
    }
    return true;
}

Result<platform::OutputFile> PhotoPipeline::createOutput(const std::string& path) {
    auto created = platform::OutputFile::create(path);
    if (!created && dropWorkAhead()) created = platform::OutputFile::create(path);
    return created;
}

Result<> PhotoPipeline::write(platform::OutputFile& out) {
    for (Ahead& ahead : ahead_) ahead.writtenSince.push_back(out.path());
    PhotoRead& read = inHand_->read_;
    if (auto written = writer_.write(*read.canvas, out, read.piecesAhead.get()); !written) {
        read.piecesAhead.reset();
        if (!dropWorkAhead()) return written;
        // Written alone, into a file begun anew once the failed one is removed: one unfinished
        // output at a time, and its handles free again.
        const std::string path = out.path();
        {
            const platform::OutputFile failed = std::move(out);
        }
        auto again = platform::OutputFile::create(path);
        if (!again) return std::unexpected(again.error());
        out = std::move(*again);
        if (auto alone = writer_.write(*read.canvas, out, nullptr); !alone) return alone;
    }
    // The picture is in the file: its canvas makes room for a photo after it, read while the file
    // is put in place where a file being read can be replaced (that photo may be a link to it).
    read.piecesAhead.reset();
    spare_ = std::exchange(*read.canvas, imaging::Canvas());
    const bool readWhileCommitting = platform::commitReplacesOpenFiles();
    if (readWhileCommitting) startReadingAhead(&out.path());
    auto committed = commit(out, readWhileCommitting);
    if (committed && !readWhileCommitting) startReadingAhead(nullptr);
    return committed;
}

// Puts the file in place; where a file being read can't be replaced, only while no photo read
// ahead has its files open, since one of them may be the output this file replaces. What it
// replaced is freed off this thread, where there is another.
Result<> PhotoPipeline::commit(platform::OutputFile& out, bool replacesOpenFiles) {
    Result<> committed;
    if (replacesOpenFiles) {
        committed = out.commit();
    } else {
        const std::unique_lock replacing(filesGate_);
        committed = out.commit();
    }
    if (canvases_ > 0) closer_.close(out.takeReplaced());
    return committed;
}

}  // namespace photocap::batch
