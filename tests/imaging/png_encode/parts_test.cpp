// The writer's building blocks where a fault would hide behind the whole: the IDAT cut at exact
// chunk sizes, the alpha scan at the edges of its chunks, the straight-alpha samples and the pool.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <new>
#include <vector>

#include "imaging/png_encode/png_chunks.hpp"
#include "support/png_checks.hpp"
#include "imaging/png_encode/colour_type_and_alpha.hpp"
#include "imaging/png_encode/worker_pool.hpp"

namespace photocap::imaging {
namespace {

TEST(IdatWriter, CutsTheStreamIntoFullChunksWritesThemInBatchesAndNeverAnEmptyOne) {
    struct Case {
        std::vector<std::size_t> appends;
        std::vector<std::size_t> chunkSizes;
        // Chunks in each write: a batch at most, the last chunk with the rest.
        std::vector<std::size_t> chunksPerWrite;
    };
    constexpr std::size_t batch = IdatWriter::chunksPerWrite;
    // `full` full chunks, then the sizes of `more`.
    const auto chunksOf = [](std::size_t full, std::initializer_list<std::size_t> more) {
        std::vector<std::size_t> all(full, 32768);
        all.insert(all.end(), more);
        return all;
    };
    const Case cases[] = {
        {{1}, {1}, {1}},
        {{32767}, {32767}, {1}},
        {{32768}, {32768}, {1}},
        {{32769}, {32768, 1}, {2}},
        {{65536}, {32768, 32768}, {2}},
        {{2, 32766, 5}, {32768, 5}, {2}},
        {{0}, {}, {}},
        // A full batch goes as soon as its last chunk is; the stream may end right after it.
        {{batch * 32768}, chunksOf(batch, {}), {batch}},
        {{batch * 32768 - 1, 2}, chunksOf(batch, {1}), {batch, 1}},
        {{(2 * batch + 1) * 32768 + 9}, chunksOf(2 * batch + 1, {9}), {batch, batch, 2}},
    };
    for (const auto& c : cases) {
        pngtest::RecordingSink sink;
        IdatWriter idat(sink);
        std::uint8_t next = 0;
        pngtest::Bytes sent;
        for (std::size_t size : c.appends) {
            pngtest::Bytes bytes(size);
            for (auto& b : bytes) b = next++;
            sent.insert(sent.end(), bytes.begin(), bytes.end());
            ASSERT_TRUE(idat.append(bytes));
        }
        ASSERT_TRUE(idat.finish());
        pngtest::Bytes file(png::signature.begin(), png::signature.end());
        const auto joined = sink.joined();
        file.insert(file.end(), joined.begin(), joined.end());
        const auto chunks = pngtest::readChunks(file);
        ASSERT_TRUE(chunks);
        std::vector<std::size_t> sizes;
        for (const auto& chunk : *chunks) {
            EXPECT_EQ(chunk.type, "IDAT");
            EXPECT_TRUE(chunk.crcValid);
            sizes.push_back(chunk.data.size());
        }
        EXPECT_EQ(sizes, c.chunkSizes);
        EXPECT_EQ(pngtest::idatStream(*chunks), sent);
        // Every write is whole chunks.
        std::vector<std::size_t> perWrite;
        std::size_t chunk = 0;
        for (const auto& write : sink.writes) {
            std::size_t bytes = 0, count = 0;
            while (bytes < write.size() && chunk < sizes.size()) bytes += 12 + sizes[chunk++], ++count;
            EXPECT_EQ(bytes, write.size());
            perWrite.push_back(count);
        }
        EXPECT_EQ(perWrite, c.chunksPerWrite);
    }
}

TEST(AlphaScan, FindsTheOneTranslucentPixelWhereverItIs) {
    // The scan goes by chunks of 16384 pixels; the last pixel falls after the vectorised part.
    const std::size_t pixels = 16384 * 2 + 5;
    std::vector<std::uint8_t> rgba(4 * pixels, 255);
    EXPECT_TRUE(allOpaque(rgba));
    for (std::size_t at : {std::size_t{0}, std::size_t{16383}, std::size_t{16384}, pixels - 1}) {
        for (std::uint8_t alpha : {std::uint8_t{0}, std::uint8_t{254}, std::uint8_t{127}}) {
            rgba[4 * at + 3] = alpha;
            EXPECT_FALSE(allOpaque(rgba)) << at << " " << int{alpha};
            rgba[4 * at + 3] = 255;
        }
    }
    // Colour samples below 255 are no transparency.
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 0;
    EXPECT_TRUE(allOpaque(rgba));
}

TEST(StraightAlpha, UndoesThePremultiplicationByTheWholeNumberFormula) {
    struct Case {
        std::uint8_t c, a, expected;
    };
    const Case cases[] = {
        {78, 200, 99},    // floor(floor(78 * 65535 / 200) / 256)
        {0, 200, 0},  {200, 200, 255}, {1, 2, 127}, {1, 255, 1}, {254, 255, 254},
        {255, 255, 255}, {9, 0, 0},    // transparent: colour dropped
        {3, 1, 255},                   // no premultiplied colour exceeds its alpha: held at 255
    };
    for (const auto& c : cases) {
        EXPECT_EQ(straightSample(c.c, c.a), c.expected) << int{c.c} << "/" << int{c.a};
        EXPECT_EQ(pngtest::straightenedSample(c.c, c.a), c.expected);
    }
}

TEST(WorkerPool, RunsEveryIndexOnceAndReturnsWhenAllAreDone) {
    for (unsigned threads : {0u, 1u, 4u}) {
        WorkerPool pool(threads);
        ASSERT_GE(pool.size(), 1u);
        std::vector<std::atomic<int>> runs(1000);
        std::atomic<bool> badWorker = false;
        pool.forEach(runs.size(), [&](std::size_t index, unsigned worker) {
            if (worker >= pool.size()) badWorker = true;
            ++runs[index];
        });
        for (const auto& r : runs) ASSERT_EQ(r.load(), 1);
        EXPECT_FALSE(badWorker);
    }
}

TEST(WorkerPool, StartsNoThreadForOneCoreAndCarriesAJobsExceptionToTheCaller) {
    EXPECT_FALSE(WorkerPool(1).threaded());
    EXPECT_TRUE(WorkerPool(3).threaded());
    for (unsigned threads : {1u, 3u}) {
        WorkerPool pool(threads);
        std::atomic<int> runs = 0;
        EXPECT_THROW(pool.forEach(50,
                                  [&](std::size_t index, unsigned) {
                                      ++runs;
                                      if (index == 7) throw std::bad_alloc();
                                  }),
                     std::bad_alloc);
        EXPECT_EQ(runs.load(), 50);  // every other job still ran, and none outlives forEach
        pool.forEach(5, [&](std::size_t, unsigned) { ++runs; });  // the pool still serves
        EXPECT_EQ(runs.load(), 55);
    }
}

TEST(WorkerPool, TakesTasksAheadOnlyWhenNoOtherTaskWaits) {
    WorkerPool pool(2);
    std::mutex mutex;
    std::condition_variable opened;
    int gatesOpen = 0;
    std::string order;
    const auto gate = [&](int number) {
        return [&, number](unsigned) {
            std::unique_lock lock(mutex);
            opened.wait(lock, [&] { return gatesOpen >= number; });
        };
    };
    const auto record = [&](char name) {
        return [&, name](unsigned) {
            std::lock_guard lock(mutex);
            order.push_back(name);
        };
    };
    const auto open = [&](int number) {
        {
            std::lock_guard lock(mutex);
            gatesOpen = number;
        }
        opened.notify_all();
    };
    // One worker stays at the second gate to the end, so the other takes every task, in the order
    // it picks them; the tasks ahead are queued first.
    pool.post(gate(1));
    pool.post(gate(2));
    pool.postAhead(record('x'));
    pool.postAhead(record('y'));
    pool.post(record('a'));
    pool.post(record('b'));
    open(1);
    for (;;) {
        std::lock_guard lock(mutex);
        if (order.size() == 4) break;
    }
    open(2);
    EXPECT_EQ(order, "abxy");
    // Without worker threads a task ahead runs at once, as any other.
    WorkerPool inlinePool(1);
    bool ran = false;
    inlinePool.postAhead([&](unsigned) { ran = true; });
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace photocap::imaging
