/*
 * Walks a JPEG's markers from SOI to EOI, applies the format rules and photocap's own limits, and
 * gathers in one result what decoding needs to know about the file. The main loop finds a marker,
 * reads its segment length and hands the segment to a handler, which returns an empty status or
 * the reason for refusal; the first refusal ends the walk. Handlers share the cursor, the frame
 * and the tables defined so far, so each scan is checked against the tables in force at its place
 * in the file. Huffman codes are not decoded here: scan data is just searched for the marker that
 * ends it.
 */
#include "imaging/jpeg/marker_walk.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "byte_view.hpp"

namespace photocap::imaging::jpeg {
namespace {

namespace marker {
constexpr std::uint8_t sof0 = 0xC0, sof1 = 0xC1, sof2 = 0xC2, dht = 0xC4;
constexpr std::uint8_t rst0 = 0xD0, rst7 = 0xD7, soi = 0xD8, eoi = 0xD9, sos = 0xDA, dqt = 0xDB,
                       dri = 0xDD;
constexpr std::uint8_t app0 = 0xE0, app14 = 0xEE, app15 = 0xEF, com = 0xFE;
}  // namespace marker

// Empty when a step passed.
using Status = std::optional<JpegError>;

struct HuffmanTable {
    bool defined = false;
    std::array<std::uint8_t, 16> counts{};  // codes of length 1 to 16
    std::array<std::uint8_t, 256> values{};
    int valueCount = 0;

    // Looks at the first valueCount entries, as the rest of the array is zero filling.
    bool hasDcValueAbove15() const {
        for (int i = 0; i < valueCount; ++i) {
            if (values[i] > 15) return true;
        }
        return false;
    }

    // Canonical codes must fit their lengths, and the all-ones code of each length stays unused
    // (it would read as fill bits). The library refuses any other table.
    bool codesFit() const {
        int longest = 0;
        for (int len = 1; len <= 16; ++len) {
            if (counts[len - 1] != 0) longest = len;
        }
        // After the addition, code is the next free code of this length. If it equals 2^len, the
        // all-ones code was handed out. One code of length 1 and one of length 2 pass: 1 < 2,
        // doubled to 2, then 3 < 4. Two codes of length 2 after that one give 4, which is refused.
        std::uint32_t code = 0;
        for (int len = 1; len <= longest; ++len) {
            code += counts[len - 1];
            if (code >= (std::uint32_t{1} << len)) return false;
            code <<= 1;
        }
        return true;
    }
};

struct ScanComponent {
    int index = 0;  // into the frame's components
    std::uint8_t td = 0, ta = 0;
};

class Walker {
public:
    explicit Walker(std::span<const std::uint8_t> file) : in_(ByteView(file)) {}

    // Call once, as the result is moved out. On a failure before EOI the stream is cut at
    // segmentStart_, so it keeps what came before the failing segment, earlier scans included. A
    // failure found at EOI leaves the end that endOfImage has set.
    MarkerWalk run() {
        if (Status failed = walk()) {
            out_.failure = failed;
            if (!reachedEoi_) {
                out_.streamEnd = segmentStart_;
                out_.streamEndsWithEoi = false;
            }
        }
        return std::move(out_);
    }

private:
    Status skip(std::size_t n) {
        in_.skip(n);
        return in_.ok() ? Status{} : JpegError::unexpectedEof;
    }

    Status walk();
    // On success a handler has consumed all n bytes of its segment, so the main loop resumes right
    // behind it; scanHeader may also move past the scan data that follows.
    Status segment(std::uint8_t code, std::size_t n);
    Status endOfImage();
    Status frameHeader(std::size_t n);
    Status quantisationTables(std::size_t n);
    Status huffmanTables(std::size_t n);
    Status restartInterval(std::size_t n);
    Status app0(std::size_t n);
    Status app14(std::size_t n);
    Status scanHeader(std::size_t n);
    Status scanTables(std::span<const ScanComponent> scan, int ss, int ah) const;
    void noteQuantTables(std::span<const ScanComponent> scan);
    void skipEntropyCodedData();

    ByteCursor in_;
    // Where the current turn of the main loop began, before any stray bytes it skipped. It is the
    // cut point after a failure and the position noted for missing quantisation tables.
    std::size_t segmentStart_ = 0;
    bool reachedEoi_ = false;
    // Set by SOF0, which allows Huffman destinations 0 and 1 where other frames allow 0 to 3.
    bool baseline_ = false;
    bool firstScanCoveredAll_ = false;
    // Tables outlive a scan: a later DHT replaces a destination for the scans after it.
    std::array<std::array<HuffmanTable, 4>, 2> huffman_{};  // [class: 0 DC, 1 AC][destination]
    std::array<bool, 4> quantDefined_{};
    std::array<bool, 4> quantLatched_{};  // per frame component: its table was taken
    MarkerWalk out_;
};

Status Walker::walk() {
    if (in_.u8() != 0xFF || in_.u8() != marker::soi) return JpegError::missingSoi;
    for (;;) {
        segmentStart_ = in_.offset();
        std::uint8_t lead = in_.u8();
        std::uint8_t code = in_.u8();
        if (!in_.ok()) return JpegError::unexpectedEof;
        // Bytes up to the next 0xFF are skipped, and so is a stuffed 0xFF 0x00 pair.
        while (lead != 0xFF) {
            // Moves a two-byte window on by one. For 12 FF DB it holds (12, FF), then (FF, DB),
            // and stops with the marker code in hand.
            lead = code;
            code = in_.u8();
            if (!in_.ok()) return JpegError::eof;
        }
        // Starts a new turn, so segmentStart_ moves past the pair as well.
        if (code == 0x00) continue;
        while (code == 0xFF) {  // fill bytes before a marker
            code = in_.u8();
            if (!in_.ok()) return JpegError::eof;
        }
        if (code == marker::eoi) return endOfImage();
        if (code >= marker::rst0 && code <= marker::rst7) continue;  // outside a scan: ignored

        const int length = in_.u16();
        if (!in_.ok()) return JpegError::unexpectedEof;
        // The length counts its own two bytes, so 2 means an empty segment and anything less would
        // wrap around in the subtraction below.
        if (length < 2) return JpegError::shortSegmentLength;
        if (Status failed = segment(code, static_cast<std::size_t>(length - 2))) return failed;
    }
}

Status Walker::segment(std::uint8_t code, std::size_t n) {
    switch (code) {
        case marker::sof0:
        case marker::sof1:
        case marker::sof2:
            baseline_ = code == marker::sof0;
            out_.frame.sofMarker = code;
            return frameHeader(n);
        case marker::dht: return huffmanTables(n);
        case marker::dqt: return quantisationTables(n);
        case marker::sos: return scanHeader(n);
        case marker::dri: return restartInterval(n);
        case marker::app0: return app0(n);
        case marker::app14: return app14(n);
        default: break;
    }
    if ((code >= marker::app0 && code <= marker::app15) || code == marker::com) return skip(n);
    // Codes below 0xC0 are reserved; the rest (other frame types, arithmetic coding, DNL, a
    // second SOI ...) are real markers photocap does not decode.
    return code < 0xC0 ? JpegError::unknownMarker : JpegError::unsupportedMarker;
}

Status Walker::endOfImage() {
    // Set before the checks below, so that run() keeps the end noted here even if one of them
    // fails. Bytes after EOI are not examined.
    reachedEoi_ = true;
    out_.streamEnd = in_.offset();
    out_.streamEndsWithEoi = true;
    if (out_.scanCount == 0) return JpegError::missingSos;
    if (out_.frame.componentCount == 4 && !out_.adobe) return JpegError::cmykWithoutAdobe;
    return {};
}

// The sampling factors photocap decodes: the six chroma ratios for three components, and the
// two layouts in use for four.
bool samplingAccepted(const Frame& frame, int i, const FrameComponent& c) {
    // Component 0 is not stored yet when it is checked itself, so first is read for later
    // components alone. With a first component of 4x2, a second of 2x1 passes (4 % 2 and 2 % 1 are
    // 0), and the third must then be 2x1 too.
    const FrameComponent& first = frame.components[0];
    switch (frame.componentCount) {
        case 3:
            if (i == 0) return c.v != 4;
            if (i == 1) return first.h % c.h == 0 && first.v % c.v == 0;
            return c.h == frame.components[1].h && c.v == frame.components[1].v;
        case 4:
            if (i == 0) return (c.h == 1 && c.v == 1) || (c.h == 2 && c.v == 2);
            if (i == 1 || i == 2) return c.h == 1 && c.v == 1;
            return c.h == first.h && c.v == first.v;
        default: return true;  // one component: the factors do not matter
    }
}

Status Walker::frameHeader(std::size_t n) {
    if (out_.hasFrame) return JpegError::multipleSof;
    // The length tells the component count before the header is read.
    std::uint8_t count = 0;
    // Six fixed bytes and three per component give 9, 15 or 18. Two components would give 12 and
    // are refused here.
    switch (n) {
        case 6 + 3 * 1: count = 1; break;
        case 6 + 3 * 3: count = 3; break;
        case 6 + 3 * 4: count = 4; break;
        default: return JpegError::numberOfComponents;
    }
    const ByteView d = in_.bytes(n);
    if (!in_.ok()) return JpegError::unexpectedEof;
    if (d.u8(0) != 8) return JpegError::precision;
    Frame& frame = out_.frame;
    frame.height = d.u16(1);
    frame.width = d.u16(3);
    if (d.u8(5) != count) return JpegError::sofWrongLength;
    frame.componentCount = count;
    for (int i = 0; i < count; ++i) {
        FrameComponent c;
        c.id = d.u8(6 + 3 * i);
        for (int j = 0; j < i; ++j) {
            if (frame.components[j].id == c.id) return JpegError::repeatedComponentId;
        }
        c.tq = d.u8(8 + 3 * i);
        if (c.tq > 3) return JpegError::badTq;
        c.h = d.u8(7 + 3 * i) >> 4;
        c.v = d.u8(7 + 3 * i) & 0x0F;
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) return JpegError::badSamplingFactor;
        if (c.h == 3 || c.v == 3) return JpegError::unsupportedSubsampling;
        if (!samplingAccepted(frame, i, c)) return JpegError::unsupportedSubsampling;
        // Stored once checked, because the identifier and sampling checks of later components read
        // the earlier ones.
        frame.components[i] = c;
    }
    // Set last: after a refused header the result may hold a width and height but does not claim a
    // frame.
    out_.hasFrame = true;
    return {};
}

Status Walker::quantisationTables(std::size_t n) {
    while (n > 0) {
        --n;
        const std::uint8_t pqTq = in_.u8();
        if (!in_.ok()) return JpegError::unexpectedEof;
        const std::uint8_t tq = pqTq & 0x0F;
        if (tq > 3) return JpegError::badTq;
        std::size_t size = 0;
        switch (pqTq >> 4) {
            case 0: size = 64; break;   // 8-bit values
            case 1: size = 128; break;  // 16-bit values
            default: return JpegError::badPq;
        }
        // Checked before the subtraction, as n is unsigned. One 8-bit table takes 65 bytes, so a
        // segment with n = 130 holds two.
        if (n < size) return JpegError::dqtWrongLength;
        n -= size;
        if (Status failed = skip(size)) return failed;
        quantDefined_[tq] = true;
    }
    return {};
}

Status Walker::huffmanTables(std::size_t n) {
    while (n > 0) {
        if (n < 17) return JpegError::dhtWrongLength;
        const ByteView d = in_.bytes(17);
        if (!in_.ok()) return JpegError::unexpectedEof;
        const int tc = d.u8(0) >> 4;
        const int th = d.u8(0) & 0x0F;
        if (tc > 1) return JpegError::badTc;
        // A DHT ahead of the frame header is read while baseline_ is still false, so destinations
        // 2 and 3 pass here; scanHeader then refuses a baseline scan that selects them.
        if (th > 3 || (baseline_ && th > 1)) return JpegError::badTh;
        HuffmanTable table;
        int total = 0;
        for (int i = 0; i < 16; ++i) {
            table.counts[i] = d.u8(1 + i);
            total += d.u8(1 + i);
        }
        if (total == 0) return JpegError::huffmanZeroLength;
        // Keeps the copy below within the 256 entries of values.
        if (total > 256) return JpegError::huffmanExcessiveLength;
        if (n < 17 + static_cast<std::size_t>(total)) return JpegError::dhtWrongLength;
        n -= 17 + static_cast<std::size_t>(total);
        const ByteView values = in_.bytes(static_cast<std::size_t>(total));
        if (!in_.ok()) return JpegError::unexpectedEof;
        std::ranges::copy(values.bytes(), table.values.begin());
        table.valueCount = total;
        table.defined = true;
        huffman_[tc][th] = table;
    }
    return {};
}

Status Walker::restartInterval(std::size_t n) {
    // The interval itself is not recorded; the bytes are merely passed over.
    if (n != 2) return JpegError::driWrongLength;
    return skip(2);
}

Status Walker::app0(std::size_t n) {
    if (n < 5) return skip(n);
    const ByteView d = in_.bytes(5);
    if (!in_.ok()) return JpegError::unexpectedEof;
    // Each APP0 of at least five bytes overwrites the flag, so the last one decides. The explicit
    // length makes the closing zero byte part of the comparison.
    out_.jfif = d.holds(0, std::string_view("JFIF\0", 5));
    return skip(n - 5);
}

Status Walker::app14(std::size_t n) {
    if (n < 12) return skip(n);
    const ByteView d = in_.bytes(12);
    if (!in_.ok()) return JpegError::unexpectedEof;
    // Once set, adobe stays set; a later Adobe segment can still change the transform, which is
    // byte 11 of the data.
    if (d.holds(0, "Adobe")) {
        out_.adobe = true;
        out_.adobeTransform = d.u8(11);
    }
    return skip(n - 12);
}

Status Walker::scanHeader(std::size_t n) {
    if (!out_.hasFrame) return JpegError::missingSof;
    const Frame& frame = out_.frame;
    if (n < 6 || n > 4 + 2 * std::size_t{frame.componentCount} || n % 2 != 0) {
        return JpegError::sosWrongLength;
    }
    const ByteView d = in_.bytes(n);
    if (!in_.ok()) return JpegError::unexpectedEof;
    const int count = d.u8(0);
    // One count byte, two per component and three closing bytes make 4 + 2 * count. With the range
    // check on n this holds count between 1 and the frame's component count, so scan cannot
    // overflow.
    if (n != 4 + 2 * static_cast<std::size_t>(count)) return JpegError::sosLengthInconsistent;

    std::array<ScanComponent, 4> scan{};
    int totalHv = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t selector = d.u8(1 + 2 * i);
        int index = -1;
        for (int j = 0; j < frame.componentCount; ++j) {
            if (frame.components[j].id == selector) index = j;
        }
        if (index < 0) return JpegError::unknownComponentSelector;
        for (int j = 0; j < i; ++j) {
            if (scan[j].index == index) return JpegError::repeatedComponentSelector;
        }
        scan[i].index = index;
        totalHv += frame.components[index].h * frame.components[index].v;
        scan[i].td = d.u8(2 + 2 * i) >> 4;
        if (scan[i].td > 3 || (baseline_ && scan[i].td > 1)) return JpegError::badTd;
        scan[i].ta = d.u8(2 + 2 * i) & 0x0F;
        if (scan[i].ta > 3 || (baseline_ && scan[i].ta > 1)) return JpegError::badTa;
    }
    // Components of 4x2, 1x1 and 1x1 add up to 10 and pass; 4x2, 2x1 and 2x1 make 12 and fail. A
    // single-component frame is exempt, so its 4x4 does not count as 16.
    if (frame.componentCount > 1 && totalHv > 10) return JpegError::totalSamplingFactorsTooLarge;

    // Sequential scans always carry the whole band 0..63 at full precision; their Ss, Se, Ah and
    // Al bytes are not looked at.
    int ss = 0, ah = 0;
    if (frame.progressive()) {
        ss = d.u8(1 + 2 * count);
        const int se = d.u8(2 + 2 * count);
        ah = d.u8(3 + 2 * count) >> 4;
        const int al = d.u8(3 + 2 * count) & 0x0F;
        // DC travels alone: a scan from 0 must also end at 0, and AC bands lie within 1 to 63.
        if ((ss == 0 && se != 0) || ss > se || se > 63) return JpegError::badSpectralSelection;
        if (ss != 0 && count != 1) return JpegError::progressiveAcForSeveralComponents;
        // A refinement scan adds exactly one bit, so ah = 2 needs al = 1; ah = 0 marks a first
        // pass.
        if (ah != 0 && ah != al + 1) return JpegError::badSuccessiveApproximation;
    }

    const std::span<const ScanComponent> components(scan.data(), static_cast<std::size_t>(count));
    if (!frame.empty()) {
        // A picture without pixels has no blocks to decode, so its tables are never consulted.
        if (Status failed = scanTables(components, ss, ah)) return failed;
        // A sequential picture may spread its components over several scans, but once the first
        // scan held them all, another could only repeat them.
        if (!frame.progressive() && out_.scanCount > 0 && firstScanCoveredAll_) {
            return JpegError::repeatedSequentialScan;
        }
        noteQuantTables(components);
        if (out_.scanCount == 0) {
            firstScanCoveredAll_ = count == frame.componentCount;
            out_.wholeImageCoefficients = frame.progressive() || !firstScanCoveredAll_;
        }
    }
    if (out_.scanCount == maxScans) return JpegError::tooManyScans;
    ++out_.scanCount;
    // Without blocks nothing is decoded: the entropy-coded bytes are then skipped like any bytes
    // between segments.
    if (!frame.empty()) skipEntropyCodedData();
    return {};
}

// The first block of a scan already needs every table the scan uses.
Status Walker::scanTables(std::span<const ScanComponent> scan, int ss, int ah) const {
    const bool progressive = out_.frame.progressive();
    // DC refinement scans carry plain bits without Huffman codes and need no table, whereas AC
    // refinement still needs its AC table.
    const bool usesDc = !progressive || (ss == 0 && ah == 0);
    const bool usesAc = !progressive || ss > 0;
    for (const ScanComponent& c : scan) {
        if (usesDc) {
            const HuffmanTable& dc = huffman_[0][c.td];
            if (!dc.defined) return JpegError::uninitializedHuffmanTable;
            if (dc.hasDcValueAbove15()) return JpegError::excessiveDcComponent;
            if (!dc.codesFit()) return JpegError::badHuffmanCode;
        }
        if (usesAc) {
            const HuffmanTable& ac = huffman_[1][c.ta];
            if (!ac.defined) return JpegError::uninitializedHuffmanTable;
            if (!ac.codesFit()) return JpegError::badHuffmanCode;
        }
    }
    return {};
}

void Walker::noteQuantTables(std::span<const ScanComponent> scan) {
    for (const ScanComponent& c : scan) {
        // A component takes its table at its first scan; a DQT that comes later does not change
        // it.
        if (quantLatched_[c.index]) continue;
        quantLatched_[c.index] = true;
        const std::uint8_t tq = out_.frame.components[c.index].tq;
        if (!quantDefined_[tq]) {
            out_.missingQuantTables.push_back({segmentStart_, tq});
            // Marking the table as defined gives one entry per destination, even if two components
            // share the missing table.
            quantDefined_[tq] = true;
        }
    }
}

// Entropy-coded data runs to the first marker that is neither a stuffed zero nor a restart
// marker; the library checks the restart sequence itself as it decodes.
void Walker::skipEntropyCodedData() {
    const std::span<const std::uint8_t> file = in_.view().bytes();
    const std::uint8_t* data = file.data();
    const std::size_t size = file.size();
    std::size_t i = in_.offset();
    for (;;) {
        const void* found = i < size ? std::memchr(data + i, 0xFF, size - i) : nullptr;
        // An 0xFF as the very last byte has no code after it. The cursor stops on it, or at the
        // end if none was found, and the main loop then reports unexpectedEof with the cut point
        // behind the scan's data, which therefore stays in the stream.
        if (found == nullptr || static_cast<const std::uint8_t*>(found) + 1 == data + size) {
            in_.skip((found == nullptr ? size : size - 1) - in_.offset());
            out_.lastScanRunsToEof = true;
            return;
        }
        i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
        const std::uint8_t next = file[i + 1];
        if (next == 0x00 || (next >= marker::rst0 && next <= marker::rst7)) {
            // May land exactly on size; the i < size test above then ends the search.
            i += 2;
            continue;
        }
        // Leaves the cursor on the 0xFF, so the main loop reads the marker whole and segmentStart_
        // falls right on it.
        in_.skip(i - in_.offset());
        out_.lastScanRunsToEof = false;
        return;
    }
}

}  // namespace

MarkerWalk walkMarkers(std::span<const std::uint8_t> file) { return Walker(file).run(); }

}  // namespace photocap::imaging::jpeg
