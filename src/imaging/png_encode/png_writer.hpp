#pragma once
// The PNG writer: the canvas as an 8-bit truecolour PNG, with alpha only when some pixel is not
// opaque. Filtering and compression (libdeflate at level 6, in independent pieces joined into one
// zlib stream) run on a pool of workers that lives as long as the writer, and the bytes written
// do not depend on the number of workers. Every text it fails with is in png_encode_errors.hpp,
// except a failing write's, which comes from the sink.

#include <memory>

#include "byte_stream.hpp"
#include "error.hpp"
#include "imaging/picture/canvas.hpp"
#include "imaging/picture/decode_progress.hpp"
#include "imaging/png_encode/pieces_ahead.hpp"

namespace photocap::imaging {

// What write() refuses a canvas of this size for before writing anything: one without pixels.
Result<> checkEncodableSize(std::uint32_t width, std::uint32_t height);

class PngWriter {
public:
    // A fixed pool of `threads` workers (at least one) that lives for the run.
    explicit PngWriter(unsigned threads);
    ~PngWriter();
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // Writes the canvas as a PNG file to out, each chunk once it is complete, emitting first what
    // `ahead` made of this canvas (it is done with afterwards either way). A canvas without pixels
    // fails before anything is written; the first failing write ends the encoding with its error
    // and nothing more is written.
    Result<> write(const Canvas& canvas, ByteSink& out, PiecesAhead* ahead = nullptr);

    // Pieces made ahead of write(), the progress to hand the decoder of a canvas: its rows above
    // the bottom `changedRows`, which nothing changes after decoding, are filtered and compressed
    // as they arrive, beside any other canvas's writing, and held (within a cap shared by all) for
    // write(), which uses them when it writes that canvas as an opaque picture and drops them
    // otherwise. The bytes written are the same either way. `besideAnother` when another canvas
    // is held while this one decodes: then it holds less. It must not outlive the writer, and
    // must go before the canvas it is handed does.
    std::unique_ptr<PiecesAhead> makePiecesAhead(std::uint64_t changedRows, bool besideAnother = false);

private:
    Result<> writeImage(const Canvas& canvas, ByteSink& out, PiecesAhead* ahead);

    struct Engine;
    std::unique_ptr<Engine> engine_;
};

}  // namespace photocap::imaging
