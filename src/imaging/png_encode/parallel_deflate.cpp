#include "imaging/png_encode/parallel_deflate.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include <zlib.h>

namespace photocap::imaging {
namespace {

// About this much of the stream per filter task: a few milliseconds of work, many tasks per band.
constexpr std::uint64_t pieceBytes = 256 * 1024;

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

}  // namespace

ParallelDeflater::ParallelDeflater(WorkerPool& pool)
    : pool_(pool), scratch_(std::make_unique<WorkerScratch[]>(pool.size())) {}

ParallelDeflater::~ParallelDeflater() = default;

bool ParallelDeflater::canStart(std::uint64_t band) {
    if (slotOf(band).inUse) return false;
    if (band == 0) return true;
    // The priming window and the filter of a row cut at the band's start come from the band
    // before, so that one must be filtered in full.
    const Band& previous = slotOf(band - 1);
    return previous.inUse && previous.index == band - 1 && previous.piecesLeft == 0;
}

void ParallelDeflater::startBand(std::uint64_t index, std::unique_lock<std::mutex>& lock) {
    Band& band = slotOf(index);
    band.inUse = true;
    band.index = index;
    band.begin = index * bandBytes;
    band.end = std::min(totalBytes_, band.begin + bandBytes);
    band.bufferStart = band.begin - std::min<std::uint64_t>(band.begin, deflateWindowBytes);
    band.buffer.reserve(deflateWindowBytes + bandBytes);
    band.blocksPosted = false;
    band.windowTaken = false;
    band.firstBlock = band.begin / blockBytes;
    band.blockCount = static_cast<std::size_t>(ceilDiv(band.end - band.begin, blockBytes));
    band.blocksEmitted = 0;
    for (std::size_t i = 0; i < band.blockCount; ++i) {
        band.blocks[i].done = false;
        band.blocks[i].error.reset();
    }

    const std::uint64_t lineBytes = layout_.lineBytes();
    std::optional<FilterType> firstRowFilter;
    if (index > 0) {
        Band& previous = slotOf(index - 1);
        std::memcpy(band.buffer.data(), previous.buffer.data() + (band.bufferStart - previous.bufferStart),
                    deflateWindowBytes);
        previous.windowTaken = true;
        releaseIfDone(previous);
        if (band.begin % lineBytes != 0) firstRowFilter = previous.lastRowFilter;
    }

    // Filter tasks take whole rows, so each row's filter is chosen once; the rows cut by the
    // band's edges are made only in part.
    const std::uint64_t firstRow = band.begin / lineBytes;
    const std::uint64_t lastRow = (band.end - 1) / lineBytes;
    const std::uint64_t rows = lastRow - firstRow + 1;
    const std::uint64_t rowsPerPiece = ceilDiv(rows, std::min(rows, ceilDiv(band.end - band.begin, pieceBytes)));
    const std::uint64_t pieces = ceilDiv(rows, rowsPerPiece);
    band.piecesLeft = static_cast<std::size_t>(pieces);
    outstanding_ += band.piecesLeft;

    struct Piece {
        std::uint64_t firstRow, lastRow, begin, end;
        std::optional<FilterType> firstRowFilter;
        bool last;
    };
    std::vector<Piece> work;
    work.reserve(pieces);
    for (std::uint64_t p = 0; p < pieces; ++p) {
        const std::uint64_t from = firstRow + p * rowsPerPiece;
        const std::uint64_t to = std::min(lastRow, from + rowsPerPiece - 1);
        work.push_back({from, to, std::max(band.begin, from * lineBytes), std::min(band.end, (to + 1) * lineBytes),
                        p == 0 ? firstRowFilter : std::nullopt, p + 1 == pieces});
    }
    lock.unlock();
    for (const Piece& piece : work) {
        pool_.post(
            [this, &band, piece](unsigned worker) {
                filterPiece(band, piece.firstRow, piece.lastRow, piece.begin, piece.end, piece.firstRowFilter,
                            piece.last, worker);
            },
            WorkerPool::Priority::urgent);
    }
    lock.lock();
}

void ParallelDeflater::filterPiece(Band& band, std::uint64_t firstRow, std::uint64_t lastRow, std::uint64_t begin,
                                   std::uint64_t end, std::optional<FilterType> firstRowFilter, bool lastPiece,
                                   unsigned worker) {
    FilterType lastRowFilter = FilterType::none;
    if (!cancelled_) {
        std::uint8_t* out = band.buffer.data() + (begin - band.bufferStart);
        lastRowFilter = scratch_[worker].filterer.fill(*canvas_, layout_, firstRow, lastRow, begin, end,
                                                       firstRowFilter, out);
    }
    std::lock_guard lock(mutex_);
    if (lastPiece) band.lastRowFilter = lastRowFilter;
    --band.piecesLeft;
    --outstanding_;
    progress_.notify_one();
}

void ParallelDeflater::postBlocks(Band& band, std::unique_lock<std::mutex>& lock) {
    band.blocksPosted = true;
    outstanding_ += band.blockCount;
    const std::uint64_t lastBlock = ceilDiv(totalBytes_, blockBytes) - 1;
    const std::size_t count = band.blockCount;
    const std::uint64_t firstBlock = band.firstBlock;
    lock.unlock();
    for (std::size_t slot = 0; slot < count; ++slot) {
        const bool last = firstBlock + slot == lastBlock;
        pool_.post([this, &band, slot, last](unsigned worker) { compressBlock(band, slot, last, worker); });
    }
    lock.lock();
}

void ParallelDeflater::compressBlock(Band& band, std::size_t slot, bool last, unsigned worker) {
    Block& block = band.blocks[slot];
    if (!cancelled_) {
        const std::uint64_t begin = band.begin + slot * blockBytes;
        const std::uint64_t end = std::min(band.end, begin + blockBytes);
        const std::uint8_t* buffer = band.buffer.data();
        const std::span<const std::uint8_t> input(buffer + (begin - band.bufferStart), end - begin);
        const std::uint64_t windowStart = begin - std::min<std::uint64_t>(begin, deflateWindowBytes);
        const std::span<const std::uint8_t> window(buffer + (windowStart - band.bufferStart), begin - windowStart);
        auto size = scratch_[worker].compressor.compress(window, input, last, block.bytes);
        if (size) {
            block.size = *size;
            block.adler = static_cast<std::uint32_t>(
                adler32(adler32(0, nullptr, 0), input.data(), static_cast<uInt>(input.size())));
        } else {
            block.error = size.error();
        }
    }
    std::lock_guard lock(mutex_);
    block.done = true;
    --outstanding_;
    progress_.notify_one();
}

void ParallelDeflater::releaseIfDone(Band& band) {
    const bool windowFree = band.windowTaken || band.index + 1 == bandCount_;
    if (band.inUse && band.blocksEmitted == band.blockCount && windowFree) band.inUse = false;
}

Result<std::uint32_t> ParallelDeflater::run(const Canvas& canvas, const StreamLayout& layout, const Emit& emit) {
    canvas_ = &canvas;
    layout_ = layout;
    totalBytes_ = layout.totalBytes();
    bandCount_ = ceilDiv(totalBytes_, bandBytes);
    const std::uint64_t blockCount = ceilDiv(totalBytes_, blockBytes);
    for (Band& band : bands_) band.inUse = false;
    cancelled_ = false;

    std::uint64_t nextBand = 0;
    std::uint64_t nextBlock = 0;
    std::uint32_t adler = static_cast<std::uint32_t>(adler32(0, nullptr, 0));
    std::optional<Error> failure;

    std::unique_lock lock(mutex_);
    while (nextBlock < blockCount) {
        if (nextBand < bandCount_ && canStart(nextBand)) {
            startBand(nextBand++, lock);
            continue;
        }
        auto filtered = std::find_if(bands_.begin(), bands_.end(), [](const Band& band) {
            return band.inUse && band.piecesLeft == 0 && !band.blocksPosted;
        });
        if (filtered != bands_.end()) {
            postBlocks(*filtered, lock);
            continue;
        }
        Band& band = slotOf(nextBlock / bandBlocks);
        Block& block = band.blocks[nextBlock % bandBlocks];
        if (!(band.inUse && band.index == nextBlock / bandBlocks && block.done)) {
            progress_.wait(lock);
            continue;
        }
        if (block.error) {
            failure = block.error;
            break;
        }
        lock.unlock();
        auto written = emit({block.bytes.data(), block.size});
        lock.lock();
        if (!written) {
            failure = written.error();
            break;
        }
        const std::uint64_t blockBegin = nextBlock * blockBytes;
        const auto length = static_cast<z_off_t>(std::min(totalBytes_, blockBegin + blockBytes) - blockBegin);
        adler = static_cast<std::uint32_t>(adler32_combine(adler, block.adler, length));
        ++band.blocksEmitted;
        ++nextBlock;
        releaseIfDone(band);
    }
    // After a failure, tasks still queued see the flag and return at once; none may outlive run.
    if (failure) cancelled_ = true;
    progress_.wait(lock, [this] { return outstanding_ == 0; });
    canvas_ = nullptr;
    if (failure) return std::unexpected(std::move(*failure));
    return adler;
}

}  // namespace photocap::imaging
