#pragma once
// The run's photos, read ahead: while the photo in hand is captioned and written, the next one is
// read (opened, its EXIF read, its picture decoded into its own canvas) on a thread of its own,
// and the writer's workers compress its rows above the captions as they decode, between the
// pieces of the photo in hand. Once the photo in hand is written its canvas goes, and the photo
// after the next is read too, so two decode at once while the file is put in place and the next
// photo is written. It owns all work done ahead of its turn, so what the user sees stays that of
// a run that takes one photo at a time:
//   - a photo's result, failure included, shows only when the caller takes it, after the photo
//     before it is written;
//   - a photo read ahead whose file is not the one its name leads to once the photos before are
//     written (a link to such an output, say), or not as it was when its read began, is read
//     again, as that run would read it;
//   - a read, an output or a write that fails while work done ahead holds memory or file handles
//     is done again once that work is dropped: only a failure met alone is shown;
//   - on one core nothing is read ahead: no thread and no second canvas, and the earlier output
//     a new one replaces is freed in the rename;
//   - where a file that is open can't be replaced (Windows), an output is put in place only while
//     no photo read ahead has its files open, and no photo after it starts reading before.
// Two canvases at most are held at once, the one in hand's included: more would hide more of the
// single-threaded JPEG decode, for a canvas each. The canvas of a photo written is the next read's
// to take over (imaging::Canvas::allocate), not freed to the system and cleared anew.

#include <cstddef>
#include <deque>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/background_closer.hpp"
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
    // and photos are read ahead of the one in hand, each on its own thread, while fewer than
    // `canvases` canvases are held; on one thread none is, even once the one in hand is written.
    PhotoPipeline(std::string directory, std::vector<std::string> names, const imaging::Font& ttffont,
                  unsigned threads, std::size_t canvases = 2);
    ~PhotoPipeline();
    PhotoPipeline(const PhotoPipeline&) = delete;
    PhotoPipeline& operator=(const PhotoPipeline&) = delete;

    // The next photo, or nullptr after the last. The photo taken before is done with: its canvas
    // is gone.
    Photo* next();

    // The output file for the photo in hand (platform::OutputFile::create); a failure beside work
    // done ahead is final only once the file is made again without it.
    Result<platform::OutputFile> createOutput(const std::string& path);

    // Writes the canvas of the photo in hand to out as PNG (imaging::PngWriter::write) and puts
    // the file in place (platform::OutputFile::commit). Once it is written the canvas is the
    // pipeline's again: an empty one stands in its place. A write that fails beside work done
    // ahead is done again without it, into a new file that out then is.
    Result<> write(platform::OutputFile& out);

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
    // `failed` tells whether the read ahead failed, not merely no longer serves.
    std::optional<PhotoRead> takeReadAhead(const std::string& path, bool& failed);
    PhotoRead readInTurn(std::size_t index, bool alone);
    // Ends all work done ahead and frees what it held: its readers, their canvases and files, and
    // the spare canvas. Whether there was any.
    bool dropWorkAhead();
    std::size_t canvasesHeld() const;
    // Starts reading the photos after, while the canvases allow, `canvasesBeingRead` of them taken
    // by a photo this thread is about to read; `writtenOutput`, when given, is an output just
    // written whose file is not yet in place.
    void startReadingAhead(const std::string* writtenOutput, std::size_t canvasesBeingRead = 0);
    static bool stillValid(const Ahead& ahead, const std::string& path);
    Result<> commit(platform::OutputFile& out, bool replacesOpenFiles);

    const std::string directory_;
    const std::vector<std::string> names_;
    const imaging::Font& ttffont_;
    const std::size_t canvases_;
    std::size_t handedOut_ = 0;
    // Declared before the photos: what its workers make ahead of a photo's turn is waited for as
    // that photo goes, and the workers must still be there.
    imaging::PngWriter writer_;
    std::optional<Photo> inHand_;
    // Where outputs replaced by this run's are freed, off the thread that writes.
    BackgroundCloser closer_;
    // The canvas of the photo written last, until the next photo read takes it over; it goes
    // with the pipeline when no photo is left to read.
    imaging::Canvas spare_;
    // Held shared by each reader while it has its photo's files open.
    std::shared_mutex filesGate_;
    // The photos after the one in hand, in order; a deque, so a reader's element never moves.
    std::deque<Ahead> ahead_;
};

}  // namespace photocap::batch
