#pragma once
// The run's photos, one ahead: while the photo in hand is captioned and written, the next one is
// read (opened, its EXIF read, its picture decoded into its own canvas) on a thread of its own.
// It owns all work done ahead of its turn, also the rows that the PNG writer compresses while a
// picture still decodes, so what the user sees stays that of a run that takes one photo at a time:
//   - a photo's result, failure included, shows only when the caller takes it, after the photo
//     before it is written;
//   - a photo read ahead whose file is not the one its name leads to once the photo before is
//     written (a link to that output, say) is read again, as that run would read it;
//   - on one core nothing is read ahead: no thread and no second canvas.
// Each photo read ahead holds a canvas besides the one in hand: one photo ahead, the default, keeps
// two canvases at most. More would hide more of the single-threaded JPEG decode, for a canvas each.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch/photo_reading.hpp"
#include "imaging/font/font.hpp"
#include "imaging/png_encode/png_writer.hpp"
#include "platform/files.hpp"

namespace photocap::batch {

// One photo, in its turn.
class Photo {
public:
    const std::string& name() const { return name_; }
    // The report texts, or the failure of the metadata stage.
    const Result<PhotoTexts>& texts() const { return read_.texts; }
    // The canvas to caption, or the failure of the picture stage. It stays the pipeline's.
    Result<imaging::Canvas*> canvas();

private:
    friend class PhotoPipeline;
    Photo(std::string name, PhotoRead read) : name_(std::move(name)), read_(std::move(read)) {}
    std::string name_;
    PhotoRead read_;
};

class PhotoPipeline {
public:
    // The photos are `directory` + each name, taken in the order given; `threads` workers encode,
    // and up to `photosAhead` photos are read ahead of the one in hand, each on its own thread.
    PhotoPipeline(std::string directory, std::vector<std::string> names, const imaging::Font& ttffont,
                  unsigned threads, std::size_t photosAhead = 1);
    ~PhotoPipeline();
    PhotoPipeline(const PhotoPipeline&) = delete;
    PhotoPipeline& operator=(const PhotoPipeline&) = delete;

    // The next photo, or nullptr after the last. The photo taken before is done with: its canvas
    // is gone.
    Photo* next();

    // Writes the canvas of the photo in hand to out as PNG (imaging::PngWriter::write).
    Result<> write(const imaging::Canvas& canvas, platform::OutputFile& out);

private:
    // One photo being read ahead, on its own thread while that is joinable.
    struct Ahead {
        std::thread reader;
        std::optional<PhotoRead> read;
        // The outputs written since its reading began.
        std::vector<std::string> writtenSince;
    };

    std::string pathOf(std::size_t index) const { return directory_ + names_[index]; }
    // The photo after the one in hand and those read ahead.
    std::size_t nextIndex() const { return handedOut_ + ahead_.size(); }
    std::optional<PhotoRead> takeReadAhead(const std::string& path);
    void startReadingAhead();
    static bool stillValid(const Ahead& ahead, const std::string& path);
    void dropPhotoInHand() noexcept;

    const std::string directory_;
    const std::vector<std::string> names_;
    const imaging::Font& ttffont_;
    const std::size_t photosAhead_;
    std::size_t handedOut_ = 0;
    // Declared before the photos: the writer's tasks that read a canvas are waited for in the
    // destructor's body, before any canvas goes.
    imaging::PngWriter writer_;
    std::optional<Photo> inHand_;
    // The photos after the one in hand, in order; a deque, so a reader's element never moves.
    std::deque<Ahead> ahead_;
};

}  // namespace photocap::batch
