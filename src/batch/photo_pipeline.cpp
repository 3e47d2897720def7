#include "batch/photo_pipeline.hpp"

#include <new>
#include <system_error>
#include <utility>

namespace photocap::batch {

Result<imaging::Canvas*> Photo::canvas() {
    if (!read_.canvas) return std::unexpected(read_.canvas.error());
    return &*read_.canvas;
}

PhotoPipeline::PhotoPipeline(std::string directory, std::vector<std::string> names, const imaging::Font& ttffont,
                             unsigned threads)
    : directory_(std::move(directory)),
      names_(std::move(names)),
      ttffont_(ttffont),
      readAhead_(threads > 1),
      writer_(threads) {}

PhotoPipeline::~PhotoPipeline() {
    if (reader_.joinable()) reader_.join();
    dropPhotoInHand();
}

void PhotoPipeline::dropPhotoInHand() noexcept {
    // No task made ahead may read the canvas once it is freed.
    writer_.dropEarlyPieces();
    inHand_.reset();
}

Photo* PhotoPipeline::next() {
    dropPhotoInHand();
    if (nextIndex_ == names_.size()) return nullptr;
    const std::size_t index = nextIndex_++;
    const std::string path = pathOf(index);
    std::optional<PhotoRead> read;
    if (reader_.joinable()) {
        reader_.join();
        read = std::move(ahead_);
        ahead_.reset();
        if (!read || !stillValid(*read, path)) read.reset();  // its canvas goes before another comes
    }
    // Read here, the encoder being idle, which compresses the rows above the captions meanwhile.
    if (!read) read = readPhoto(path, names_[index], ttffont_, &writer_);
    lastOutput_.reset();
    inHand_.emplace(Photo(names_[index], std::move(*read)));
    // A photo that fails ends the run in its turn: reading beyond it would be in vain.
    if (inHand_->read_.complete()) startReadingAhead();
    return &*inHand_;
}

void PhotoPipeline::startReadingAhead() {
    if (!readAhead_ || nextIndex_ == names_.size()) return;
    try {
        reader_ = std::thread([this, path = pathOf(nextIndex_), name = names_[nextIndex_]] {
            ahead_ = readPhoto(path, name, ttffont_, nullptr);
        });
    } catch (const std::system_error&) {
        // Without a thread the photo is read in its turn, as on one core.
    } catch (const std::bad_alloc&) {
    }
}

// What was read ahead serves if it is all there and came from the file the name leads to now, and
// that file is not the output written since it was read: the run reads from that written file
// in its turn, or from whatever replaced it.
bool PhotoPipeline::stillValid(const PhotoRead& read, const std::string& path) const {
    if (!read.complete()) return false;  // read again: the failure is shown as that read finds it
    const auto now = platform::identityOf(path);
    if (!now || *now != *read.source) return false;
    if (lastOutput_ && platform::identityOf(*lastOutput_) == read.source) return false;
    return true;
}

Result<> PhotoPipeline::write(const imaging::Canvas& canvas, platform::OutputFile& out) {
    lastOutput_ = out.path();
    return writer_.write(canvas, out);
}

}  // namespace photocap::batch
