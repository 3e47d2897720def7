#include "imaging/png_encode/parallel_deflate.hpp"

#include <algorithm>
#include <new>

#include <libdeflate.h>
#include <zlib.h>

#include "imaging/png_encode/png_encode_errors.hpp"
#include "imaging/picture/picture_errors.hpp"

namespace photocap::imaging {
namespace {

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// With no worker thread the caller makes each piece itself as it posts it, so one slot is enough.
std::size_t slotsFor(const WorkerPool& pool) { return pool.threaded() ? 2 * std::size_t{pool.size()} : 1; }

}  // namespace

ParallelDeflater::ParallelDeflater(WorkerPool& pool, std::size_t heldCap)
    : pool_(pool), scratch_(std::make_unique<WorkerScratch[]>(pool.size())), slots_(slotsFor(pool)), heldCap_(heldCap) {}

ParallelDeflater::~ParallelDeflater() = default;

Result<std::uint32_t> ParallelDeflater::makePieceOrFail(std::uint64_t piece, Slot& slot, unsigned worker) {
    WorkerScratch& scratch = scratch_[worker];
    const std::uint64_t begin = piece * pieceBytes;
    const std::uint64_t end = std::min(totalBytes_, begin + pieceBytes);
    const auto size = static_cast<std::size_t>(end - begin);
    scratch.filtered.reserve(pieceBytes);
    // Every task chooses the filter of the row cut at its start on its own: the same choice as
    // the task before makes, for the cost of one row, so no task waits for another.
    const std::uint64_t lineBytes = layout_.lineBytes();
    scratch.filterer.fill(pixels_, layout_, begin / lineBytes, (end - 1) / lineBytes, begin, end, std::nullopt,
                          scratch.filtered.data());
    const std::span<std::uint8_t> input(scratch.filtered.data(), size);
    const std::uint32_t adler = libdeflate_adler32(1, input.data(), input.size());
    auto compressed = scratch.compressor.compress(input, piece + 1 == pieceCount_, slot.bytes);
    if (!compressed) return std::unexpected(std::move(compressed.error()));
    slot.size = *compressed;
    return adler;
}

void ParallelDeflater::makePiece(std::uint64_t piece, Slot& slot, unsigned worker) {
    bool skip;
    {
        std::lock_guard lock(mutex_);
        skip = cancelled_;
    }
    if (!skip) {
        // Nothing may leave a worker's thread: running out of memory is this piece's error.
        try {
            auto adler = makePieceOrFail(piece, slot, worker);
            if (adler) {
                slot.adler = *adler;
            } else {
                slot.error = std::move(adler.error());
            }
        } catch (const std::bad_alloc&) {
            slot.outOfMemory = true;
        }
    }
    std::lock_guard lock(mutex_);
    slot.done = true;
    if (slot.held) aheadReserved_ = aheadReserved_ - pieceBytes + slot.size;
    --outstanding_;
    progress_.notify_all();
}

Result<> ParallelDeflater::post(std::uint64_t piece, Slot& slot) {
    {
        std::lock_guard lock(mutex_);
        slot.done = false;
        slot.size = 0;
        slot.error.reset();
        slot.outOfMemory = false;
        ++outstanding_;
    }
    try {
        pool_.post([this, piece, &slot](unsigned worker) { makePiece(piece, slot, worker); });
    } catch (const std::bad_alloc&) {
        std::lock_guard lock(mutex_);
        --outstanding_;
        return std::unexpected(outOfMemory());
    }
    return {};
}

void ParallelDeflater::setPicture(const std::uint8_t* pixels, const StreamLayout& layout) {
    pixels_ = pixels;
    layout_ = layout;
    totalBytes_ = layout.totalBytes();
    pieceCount_ = ceilDiv(totalBytes_, pieceBytes);
}

ParallelDeflater::Slot& ParallelDeflater::slotOf(std::uint64_t piece, std::uint64_t heldCount) {
    return piece < heldCount ? held_[piece] : slots_[piece % slots_.size()];
}

void ParallelDeflater::startAhead(const std::uint8_t* pixels, const StreamLayout& layout, std::uint64_t stableRows) {
    dropAhead();
    if (!pool_.threaded()) return;
    setPicture(pixels, layout);
    // The last piece is compressed as the end of the stream, so it waits for run().
    const std::uint64_t stableBytes = std::min<std::uint64_t>(stableRows, layout.height) * layout.lineBytes();
    aheadLimit_ = std::min(stableBytes / pieceBytes, pieceCount_ - 1);
    held_.resize(static_cast<std::size_t>(aheadLimit_));
    for (Slot& slot : held_) slot.held = true;
    ahead_ = true;
}

void ParallelDeflater::rowsReady(std::uint64_t rows) noexcept {
    if (!ahead_) return;
    // A piece is ready once the row of its last byte is.
    const std::uint64_t readyBytes = std::min<std::uint64_t>(rows, layout_.height) * layout_.lineBytes();
    while (aheadPosted_ < aheadLimit_ && (aheadPosted_ + 1) * pieceBytes <= readyBytes) {
        {
            std::lock_guard lock(mutex_);
            if (aheadReserved_ + pieceBytes > heldCap_) return;
            aheadReserved_ += pieceBytes;
        }
        bool posted = false;
        try {
            posted = post(aheadPosted_, held_[aheadPosted_]).has_value();
        } catch (const std::bad_alloc&) {
        }
        if (!posted) {
            // Making pieces ahead only saves time: run() makes the rest.
            std::lock_guard lock(mutex_);
            aheadReserved_ -= pieceBytes;
            aheadLimit_ = aheadPosted_;
            return;
        }
        ++aheadPosted_;
    }
}

void ParallelDeflater::dropAhead() noexcept {
    std::unique_lock lock(mutex_);
    cancelled_ = true;
    progress_.wait(lock, [this] { return outstanding_ == 0; });
    cancelled_ = false;
    ahead_ = false;
    held_.clear();
    aheadLimit_ = 0;
    aheadPosted_ = 0;
    aheadReserved_ = 0;
    pixels_ = nullptr;
}

std::size_t ParallelDeflater::heldBytes() {
    std::lock_guard lock(mutex_);
    return aheadReserved_;
}

Result<std::uint32_t> ParallelDeflater::run(const Canvas& canvas, const StreamLayout& layout, const Emit& emit) {
    const bool sameAsAhead = ahead_ && pixels_ == canvas.data() && layout_.width == layout.width &&
                             layout_.height == layout.height && layout_.colourType == layout.colourType;
    if (!sameAsAhead) {
        dropAhead();
        setPicture(canvas.data(), layout);
    }
    ahead_ = false;
    // Pieces below heldCount were posted ahead into held_; the ring makes the rest.
    const std::uint64_t heldCount = sameAsAhead ? aheadPosted_ : 0;

    std::uint32_t adler = static_cast<std::uint32_t>(adler32(0, nullptr, 0));
    std::optional<Error> failure;
    bool outOfMemory = false;
    std::uint64_t posted = heldCount;
    // Nothing may unwind past this function while workers still read the canvas: memory running
    // out on this thread ends the work like a failed piece does.
    try {
        for (std::uint64_t next = 0; next < pieceCount_ && !failure; ++next) {
            // Keep every ring slot busy, also while held pieces are emitted; the slot of the piece
            // emitted last is the one refilled.
            while (posted < pieceCount_ && posted < std::max(next, heldCount) + slots_.size() && !failure) {
                const std::uint64_t piece = posted++;
                if (auto ok = post(piece, slots_[piece % slots_.size()]); !ok) failure = std::move(ok.error());
            }
            if (failure) break;
            Slot& slot = slotOf(next, heldCount);
            {
                std::unique_lock lock(mutex_);
                progress_.wait(lock, [&] { return slot.done; });
            }
            if (slot.outOfMemory) {
                outOfMemory = true;
                break;
            }
            if (slot.error) {
                failure = std::move(*slot.error);
                break;
            }
            if (auto written = emit({slot.bytes.data(), slot.size}); !written) {
                failure = std::move(written.error());
                break;
            }
            const std::uint64_t begin = next * pieceBytes;
            const auto length = static_cast<z_off_t>(std::min(totalBytes_, begin + pieceBytes) - begin);
            adler = static_cast<std::uint32_t>(adler32_combine(adler, slot.adler, length));
            if (slot.held) slot.bytes = ByteBuffer{};  // written: its memory is free for the ring
        }
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    // After a failure, tasks still queued see the flag and return at once; none may outlive run.
    {
        std::unique_lock lock(mutex_);
        if (failure || outOfMemory) cancelled_ = true;
        progress_.wait(lock, [this] { return outstanding_ == 0; });
    }
    dropAhead();
    if (outOfMemory) return std::unexpected(imaging::outOfMemory());
    if (failure) return std::unexpected(std::move(*failure));
    return adler;
}

}  // namespace photocap::imaging
