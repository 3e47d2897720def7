// Damaged and unsupported JPEGs, patched from encoder-made fixtures, against the exact texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/jpeg/marker_walk.hpp"
#include "support/jpeg_checks.hpp"

namespace photocap::testing {
namespace {

// Breaks encoder-made files in one chosen way at a time and expects both decodeJpeg and
// decodeJpegRows to fail with the same exact text. Small helpers find a segment by marker and
// occurrence and return a changed copy, so the cached source files stay as they were. Each list of
// cases covers one stage, from truncation through markers, frame, tables and scan headers to
// resource limits, and expectTexts runs it. Two further tests mark the borders: a file with the
// greatest number of scans still decodes, and a file cut at any length does not.
constexpr std::uint8_t SOF0 = 0xC0, DHT = 0xC4, SOS = 0xDA, DQT = 0xDB, EOI = 0xD9;

// Damage carries this prefix, and files that are in order but not accepted carry the next one. The
// plain end-of-file texts have neither, and resource limits start with "image: ".
const std::string invalid = "invalid JPEG format: ";
const std::string unsupported = "unsupported JPEG feature: ";

// The part's size counts from the marker's 0xFF, so the payload starts 4 bytes in, after marker
// and length. The marker must be one that has a length, which SOI and EOI do not. Occurrences
// count from 0.
Bytes payloadOf(const Bytes& file, std::uint8_t marker, int occurrence = 0) {
    const std::size_t at = findSegment(file, marker, occurrence);
    const JpegPart part = partAt(file, at);
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                 file.begin() + static_cast<std::ptrdiff_t>(at + part.size));
}

// The new segment gets a length that fits the new payload. A shortened table is therefore still
// framed correctly, and the decoder has to find fault with its contents and not with the marker
// after it.
Bytes withPayload(const Bytes& file, std::uint8_t marker, int occurrence, const Bytes& payload) {
    const std::size_t at = findSegment(file, marker, occurrence);
    return splice(file, at, partAt(file, at).size, segment(marker, payload));
}

// The segment's payload with one byte changed.
Bytes withPayloadByte(const Bytes& file, std::uint8_t marker, int occurrence, std::size_t index, std::uint8_t value) {
    Bytes payload = payloadOf(file, marker, occurrence);
    // Indexes count from the first byte after the length. at() throws on an index outside the
    // payload, so a mistaken case stops the test instead of writing elsewhere.
    payload.at(index) = value;
    return withPayload(file, marker, occurrence, payload);
}

// Takes out the marker, length and payload only. Without its SOS header the scan's data stays
// behind as loose bytes, which are skipped on the way to the EOI, and the failure is then the
// missing SOS.
Bytes without(const Bytes& file, std::uint8_t marker, int occurrence = 0) {
    const std::size_t at = findSegment(file, marker, occurrence);
    return splice(file, at, partAt(file, at).size, {});
}

// The bytes go in raw and need not form a whole segment; some cases insert a bare marker or a
// false length.
Bytes insertedBefore(const Bytes& file, std::uint8_t marker, const Bytes& bytes, int occurrence = 0) {
    return splice(file, findSegment(file, marker, occurrence), 0, bytes);
}

// The entropy-coded data of the `occurrence`-th scan.
JpegPart scanData(const Bytes& file, int occurrence = 0) {
    // Entropy-coded data has no marker of its own, so it is found as the part that starts where
    // the SOS header ends. It includes the restart markers inside it.
    const std::size_t sos = findSegment(file, SOS, occurrence);
    return partAt(file, sos + partAt(file, sos).size);
}

// The data goes in as given, so a 0xFF meant as data must already be followed by 0x00.
Bytes withScanData(const Bytes& file, const Bytes& data, int occurrence = 0) {
    const JpegPart part = scanData(file, occurrence);
    return splice(file, part.offset, part.size, data);
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// With 2x2 luma, 64x48 is exactly 4 x 3 = 12 MCUs with no partial ones. Other models keep the
// fixture's default factors.
JpegFixture photo(JpegColour colour = JpegColour::yCbCr) {
    JpegFixture fixture;
    fixture.width = 64;
    fixture.height = 48;
    fixture.colour = colour;
    if (colour == JpegColour::yCbCr) fixture.sampling = {{2, 2}, {1, 1}, {1, 1}};
    return fixture;
}

const Bytes& baseline() {
    // Encoded on first use and then shared by all tests. Callers get a const reference and change
    // copies.
    static const Bytes file = encodeJpeg(photo());
    return file;
}

const Bytes& progressive() {
    static const Bytes file = [] {
        JpegFixture fixture = photo();
        fixture.scans = JpegScans::progressive;
        return encodeJpeg(fixture);
    }();
    return file;
}

const Bytes& restarts() {
    static const Bytes file = [] {
        JpegFixture fixture = photo();
        // One restart per MCU gives 11 markers for the 12 MCUs, enough for the cases that pick the
        // second and third.
        fixture.restartInterval = 1;
        return encodeJpeg(fixture);
    }();
    return file;
}

const Bytes& cmyk() {
    static const Bytes file = encodeJpeg(photo(JpegColour::cmyk));
    return file;
}

// Offsets of the restart markers in a file's first scan.
std::vector<std::size_t> restartMarkers(const Bytes& file) {
    std::vector<std::size_t> found;
    const JpegPart data = scanData(file);
    // Looks only inside the scan data, where these byte pairs can be nothing but restart markers.
    for (std::size_t i = data.offset; i + 1 < data.offset + data.size; ++i) {
        if (file[i] == 0xFF && file[i + 1] >= 0xD0 && file[i + 1] <= 0xD7) found.push_back(i);
    }
    return found;
}

// The first progressive scan with Ss > 0 and Ah > 0, and the DHT just before it.
int firstAcRefinementScan(const Bytes& file) {
    // The loop ends only when it finds such a scan, so the file has to contain one.
    for (int i = 0;; ++i) {
        const Bytes sos = payloadOf(file, SOS, i);
        // One count byte and two bytes per component come before Ss. With one component, Ss is at
        // 3, Se at 4 and Ah/Al at 5, Ah being the high four bits.
        const std::size_t params = 1 + 2 * std::size_t{sos[0]};
        if (sos[params] > 0 && (sos[params + 2] >> 4) > 0) return i;
    }
}

Bytes refinementTableWithSizeTwo(const Bytes& file) {
    const int scan = firstAcRefinementScan(file);
    const std::size_t sos = findSegment(file, SOS, scan);
    // Overwritten by each DHT met before the scan, so the one nearest to the scan remains.
    std::size_t dht = 0;
    for (const JpegPart& part : jpegParts(file)) {
        if (part.offset >= sos) break;
        if (part.marker == DHT) dht = part.offset;
    }
    Bytes out = file;
    const JpegPart part = partAt(file, dht);
    // The symbols start after 4 bytes of marker and length, 1 of class and identifier and 16 of
    // counts. Counts are left alone, so the codes keep their lengths and the table stays well
    // formed.
    for (std::size_t i = dht + 4 + 17; i < dht + part.size; ++i) {
        // The low four bits are a size, which a refinement scan allows to be only 0 or 1. A symbol
        // 0x11 becomes 0x12: same run, size 2. Symbols of size 0, such as end of band, are not
        // touched.
        if ((out[i] & 0x0F) == 1) out[i] = static_cast<std::uint8_t>((out[i] & 0xF0) | 2);
    }
    return out;
}

// Changes only the stated size, not the scan, so the limits can be tried with a small file. The
// SOF marker is a parameter because a progressive frame uses 0xC2.
Bytes withSize(Bytes file, std::uint8_t sofMarker, std::uint16_t width, std::uint16_t height) {
    const std::size_t sof = findSegment(file, sofMarker);
    file[sof + 5] = static_cast<std::uint8_t>(height >> 8);
    file[sof + 6] = static_cast<std::uint8_t>(height);
    file[sof + 7] = static_cast<std::uint8_t>(width >> 8);
    file[sof + 8] = static_cast<std::uint8_t>(width);
    return file;
}

struct Case {
    std::string name;
    Bytes file;
    // The whole text, compared for equality, so a change of wording in the decoder shows here.
    std::string text;
};

std::vector<Case> truncations() {
    const Bytes& b = baseline();
    const std::size_t sof = findSegment(b, SOF0);
    const JpegPart data = scanData(b);
    const Bytes& p = progressive();
    const JpegPart thirdScan = scanData(p, 2);
    // Where the cut falls decides the text. Ending among skipped or fill bytes gives "EOF", ending
    // inside scan data gives "short Huffman data", and the other cuts give "unexpected EOF". A
    // stuffed zero is already dealt with as a pair, so the end after it counts as a missing
    // marker.
    return {
        {"only_soi", firstBytes(b, 2), "unexpected EOF"},
        {"half_a_marker", firstBytes(b, 3), "unexpected EOF"},
        {"inside_a_length", firstBytes(b, 5), "unexpected EOF"},
        {"inside_app0_data", firstBytes(b, 10), "unexpected EOF"},
        {"inside_dqt_data", firstBytes(b, findSegment(b, DQT) + 30), "unexpected EOF"},
        {"inside_sof_data", firstBytes(b, sof + 9), "unexpected EOF"},
        {"inside_dht_data", firstBytes(b, findSegment(b, DHT) + 25), "unexpected EOF"},
        {"inside_sos_header", firstBytes(b, findSegment(b, SOS) + 7), "unexpected EOF"},
        {"among_skipped_bytes", concat(firstBytes(b, sof), {0x12, 0x34, 0x56}), "EOF"},
        {"among_fill_bytes", concat(firstBytes(b, sof), {0xFF, 0xFF}), "EOF"},
        {"after_a_stuffed_zero", concat(firstBytes(b, sof), {0xFF, 0x00}), "unexpected EOF"},
        {"inside_entropy_data", firstBytes(b, data.offset + data.size / 2), invalid + "short Huffman data"},
        {"before_eoi", firstBytes(b, data.offset + data.size), "unexpected EOF"},
        {"inside_eoi", firstBytes(b, data.offset + data.size + 1), "unexpected EOF"},
        {"between_progressive_scans", firstBytes(p, findSegment(p, SOS, 3)), "unexpected EOF"},
        {"inside_a_progressive_scan", firstBytes(p, thirdScan.offset + thirdScan.size / 2),
         invalid + "short Huffman data"},
        {"where_a_restart_marker_is_due", firstBytes(restarts(), restartMarkers(restarts()).at(2)), "unexpected EOF"},
    };
}

std::vector<Case> entropyDamage() {
    const Bytes& b = baseline();
    const JpegPart data = scanData(b);
    const Bytes& r = restarts();
    const std::vector<std::size_t> rst = restartMarkers(r);
    Bytes allOnes;
    // After the stuffed zeros are dropped this is 512 one-bits. JPEG tables leave the code of all
    // ones unused, so no code of up to 16 bits matches.
    for (int i = 0; i < 64; ++i) allOnes.insert(allOnes.end(), {0xFF, 0x00});
    Bytes renumbered = r;
    // The second marker should carry number 1, being RST1 or 0xD1. Only its low byte changes, so
    // the data around it stays good.
    renumbered[rst.at(1) + 1] = 0xD5;
    // Stops at the same byte as the truncation inside entropy data, but here the EOI follows at
    // once. Running into a marker gives a different text from running out of file.
    Bytes halfData(b.begin() + static_cast<std::ptrdiff_t>(data.offset),
                   b.begin() + static_cast<std::ptrdiff_t>(data.offset + data.size / 2));
    return {
        {"code_missing_from_the_table", withScanData(b, allOnes), invalid + "bad Huffman code"},
        {"data_ends_at_a_marker", withScanData(b, halfData), invalid + "missing 0xff00 sequence"},
        {"wrong_restart_number", renumbered, invalid + "bad RST marker"},
        // A few stray bytes vanish in the library's read-ahead unnoticed; more than it reads ahead
        // are caught.
        {"stray_bytes_before_a_restart_marker", splice(r, rst.at(1), 0, Bytes(16, 0x5A)), invalid + "bad RST marker"},
        {"restart_marker_missing", splice(r, rst.at(1), 2, {}), invalid + "bad RST marker"},
        {"refinement_size_other_than_one", refinementTableWithSizeTwo(progressive()),
         invalid + "unexpected Huffman code"},
        // Damage in a scan comes before a broken segment after it, and is reported first.
        {"damage_before_a_broken_segment",
         insertedBefore(withScanData(b, allOnes), EOI, segment(0xDD, {0, 1, 2})), invalid + "bad Huffman code"},
        {"broken_segment_after_a_sound_scan", insertedBefore(b, EOI, segment(0xDD, {0, 1, 2})),
         invalid + "DRI has wrong length"},
    };
}

std::vector<Case> markerFailures() {
    const Bytes& b = baseline();
    // Repeats the complete scan, header and data, before the EOI. Both scans are sound taken
    // singly; it is the second one in a sequential file that is refused.
    Bytes secondScan = b;
    {
        const std::size_t sos = findSegment(b, SOS);
        const JpegPart data = scanData(b);
        const Bytes scan(b.begin() + static_cast<std::ptrdiff_t>(sos),
                         b.begin() + static_cast<std::ptrdiff_t>(data.offset + data.size));
        secondScan = insertedBefore(b, EOI, scan);
    }
    const std::size_t sos = findSegment(b, SOS);
    const JpegPart data = scanData(b);
    // The size is patched in place, so offsets taken from b still fit. A picture of no width
    // decodes to an empty canvas when it has a scan, but this one has none and fails like any
    // other.
    const Bytes zeroWidthNoScan = splice(withSize(b, SOF0, 0, 48), sos, data.offset + data.size - sos, {});
    return {
        {"not_a_jpeg", Bytes{0x89, 0x50, 0x4E, 0x47}, invalid + "missing SOI marker"},
        {"length_below_two", insertedBefore(b, SOF0, {0xFF, 0xE5, 0x00, 0x01}), invalid + "short segment length"},
        {"reserved_marker", insertedBefore(b, SOF0, segment(0x01, {})), invalid + "unknown marker"},
        {"stuffed_zero_after_fill_bytes", insertedBefore(b, SOF0, {0xFF, 0xFF, 0x00, 0x00, 0x02}),
         invalid + "unknown marker"},
        {"second_soi", insertedBefore(b, SOF0, {0xFF, 0xD8}), unsupported + "unknown marker"},
        {"dnl_marker", insertedBefore(b, EOI, segment(0xDC, {0x00, 0x30})), unsupported + "unknown marker"},
        {"missing_sof", without(b, SOF0), invalid + "missing SOF marker"},
        {"multiple_sof", insertedBefore(b, SOS, segment(SOF0, payloadOf(b, SOF0))), invalid + "multiple SOF markers"},
        {"dri_wrong_length", insertedBefore(b, SOS, segment(0xDD, {0, 4, 0})), invalid + "DRI has wrong length"},
        {"no_scan", without(b, SOS), invalid + "missing SOS marker"},
        {"no_frame_no_scan", Bytes{0xFF, 0xD8, 0xFF, 0xD9}, invalid + "missing SOS marker"},
        {"empty_picture_without_scan", zeroWidthNoScan, invalid + "missing SOS marker"},
        {"four_components_without_adobe",
         [] {
             JpegFixture fixture = photo(JpegColour::cmyk);
             // Without the APP14 segment nothing tells CMYK from YCCK, so four components are
             // refused instead of guessed at.
             fixture.adobe = false;
             return encodeJpeg(fixture);
         }(),
         unsupported + "unknown color model: 4-component JPEG doesn't have Adobe APP14 metadata"},
        {"second_sequential_scan", secondScan, unsupported + "sequential scan after all components were decoded"},
    };
}

std::vector<Case> processFailures() {
    const Bytes& b = baseline();
    // Only the marker code changes and the frame stays a valid baseline one, so the refusal can
    // come from nothing but the code.
    auto withSofMarker = [&](std::uint8_t code) {
        Bytes f = b;
        f[findSegment(b, SOF0) + 1] = code;
        return f;
    };
    JpegFixture arithmetic = photo();
    // This file is really coded arithmetically, unlike the two with a changed marker.
    arithmetic.arithmetic = true;
    return {
        {"lossless", withSofMarker(0xC3), unsupported + "unknown marker"},
        {"hierarchical", withSofMarker(0xC5), unsupported + "unknown marker"},
        {"arithmetic_coding", encodeJpeg(arithmetic), unsupported + "unknown marker"},
    };
}

std::vector<Case> frameFailures() {
    const Bytes& b = baseline();
    const Bytes sof = payloadOf(b, SOF0);
    // The SOF payload has 6 bytes of precision, height, width and count, then 3 per component:
    // identifier, factors, table. Horizontal is the high half of the factor byte, so 0x21 means
    // 2x1. Components without an entry in the list keep their factors.
    auto withSampling = [&](const Bytes& file, std::vector<std::uint8_t> factors) {
        Bytes payload = payloadOf(file, SOF0);
        for (std::size_t i = 0; i < factors.size(); ++i) payload[6 + 3 * i + 1] = factors[i];
        return withPayload(file, SOF0, 0, payload);
    };
    // Twelve bytes are the 6 fixed ones and two components of 3. With the count set to 2 the
    // length agrees, so the number of components is the only thing left to refuse.
    Bytes twoComponents(sof.begin(), sof.begin() + 12);
    twoComponents[5] = 2;
    // Index 0 is the precision, 5 the count, 6 and 9 the first two identifiers and 8 the first
    // component's table. Setting the count to 1 without shortening the payload gives the
    // wrong-length text instead of the one about the count.
    return {
        {"precision_12", withPayloadByte(b, SOF0, 0, 0, 12), unsupported + "precision"},
        {"two_components", withPayload(b, SOF0, 0, twoComponents), unsupported + "number of components"},
        {"count_disagrees_with_length", withPayloadByte(b, SOF0, 0, 5, 1), invalid + "SOF has wrong length"},
        {"repeated_identifier", withPayloadByte(b, SOF0, 0, 9, sof[6]), invalid + "repeated component identifier"},
        {"frame_tq_4", withPayloadByte(b, SOF0, 0, 8, 4), invalid + "bad Tq value"},
        {"factor_0", withSampling(b, {0x01}), invalid + "luma/chroma subsampling ratio"},
        {"factor_5", withSampling(b, {0x51}), invalid + "luma/chroma subsampling ratio"},
        {"factor_3", withSampling(b, {0x31}), unsupported + "luma/chroma subsampling ratio"},
        {"luma_v_4", withSampling(b, {0x14, 0x11, 0x11}), unsupported + "luma/chroma subsampling ratio"},
        {"chroma_not_dividing_luma", withSampling(b, {0x21, 0x12, 0x12}), unsupported + "luma/chroma subsampling ratio"},
        {"cr_unlike_cb", withSampling(b, {0x22, 0x11, 0x21}), unsupported + "luma/chroma subsampling ratio"},
        {"cmyk_first_2x1", withSampling(cmyk(), {0x21, 0x11, 0x11, 0x21}), unsupported + "luma/chroma subsampling ratio"},
        {"cmyk_middle_2x2", withSampling(cmyk(), {0x22, 0x22, 0x11, 0x22}), unsupported + "luma/chroma subsampling ratio"},
        {"cmyk_fourth_unlike_first", withSampling(cmyk(), {0x22, 0x11, 0x11, 0x11}),
         unsupported + "luma/chroma subsampling ratio"},
    };
}

std::vector<Case> tableFailures() {
    const Bytes& b = baseline();
    const Bytes dqt = payloadOf(b, DQT);
    Bytes dqtExtra = dqt;
    dqtExtra.push_back(0);
    // One 8-bit table takes 65 bytes, its first byte and 64 values, so 31 bytes end in the middle
    // of the values.
    const Bytes dqtShort(dqt.begin(), dqt.begin() + 31);
    const Bytes dht = payloadOf(b, DHT);
    Bytes zeroCounts(17, 0);
    Bytes tooManyCodes(17, 0);
    // Byte 0 is class and identifier, and bytes 1 to 16 count the codes of each length. Here 255 +
    // 2 = 257 codes are one more than the 256 allowed. No values follow, which shows that the
    // total is checked before the payload's length is held against it.
    tooManyCodes[15] = 255;
    tooManyCodes[16] = 2;
    // The 17 bytes of header and counts are whole, but only three values follow them.
    Bytes fewerValuesThanCounted(dht.begin(), dht.begin() + 20);
    // Two codes of length 1 leave no code unused: the library's decoder refuses such a table.
    const Bytes fullTree = {0x00, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01};
    Bytes dcValue17 = dht;
    // The first value after the counts, so it belongs to the shortest code. In a DC table a value
    // is the bit size of the difference, and 17 is over the range.
    dcValue17[17] = 17;
    Bytes sof1 = b;
    // Extended sequential coding allows table numbers up to 3, baseline only 0 and 1. Under SOF1 a
    // scan naming table 2 passes the range check and fails because the table is not defined; under
    // SOF0 the same byte is a bad Td value.
    sof1[findSegment(b, SOF0) + 1] = 0xC1;
    return {
        {"dqt_extra_byte", withPayload(b, DQT, 0, dqtExtra), invalid + "DQT has wrong length"},
        {"dqt_short", withPayload(b, DQT, 0, dqtShort), invalid + "DQT has wrong length"},
        {"dqt_tq_4", withPayloadByte(b, DQT, 0, 0, 0x04), invalid + "bad Tq value"},
        {"dqt_pq_2", withPayloadByte(b, DQT, 0, 0, 0x20), invalid + "bad Pq value"},
        {"dht_shorter_than_counts", withPayload(b, DHT, 0, Bytes(dht.begin(), dht.begin() + 10)),
         invalid + "DHT has wrong length"},
        {"dht_fewer_values_than_counted", withPayload(b, DHT, 0, fewerValuesThanCounted), invalid + "DHT has wrong length"},
        {"dht_no_codes", withPayload(b, DHT, 0, zeroCounts), invalid + "Huffman table has zero length"},
        {"dht_257_codes", withPayload(b, DHT, 0, tooManyCodes), invalid + "Huffman table has excessive length"},
        {"dht_tc_2", withPayloadByte(b, DHT, 0, 0, 0x20), invalid + "bad Tc value"},
        {"dht_th_2_in_baseline", withPayloadByte(b, DHT, 0, 0, 0x02), invalid + "bad Th value"},
        {"dht_th_4", withPayloadByte(progressive(), DHT, 0, 0, 0x04), invalid + "bad Th value"},
        {"used_table_missing", without(b, DHT, 3), invalid + "uninitialized Huffman table"},
        {"table_2_never_defined", withPayloadByte(sof1, SOS, 0, 2, 0x20), invalid + "uninitialized Huffman table"},
        {"used_table_without_spare_code", withPayload(b, DHT, 0, fullTree), invalid + "bad Huffman code"},
        {"dc_category_17", withPayload(b, DHT, 0, dcValue17), unsupported + "excessive DC component"},
    };
}

std::vector<Case> scanFailures() {
    const Bytes& b = baseline();
    const Bytes& p = progressive();
    const Bytes sos = payloadOf(b, SOS);  // 3 components: 10 bytes
    const Bytes odd(sos.begin(), sos.end() - 1);
    Bytes tooLong = sos;
    // Twelve bytes would suit a scan of four components, since the length is 4 + 2n, but the frame
    // has three.
    tooLong.insert(tooLong.end(), {0, 0});
    Bytes twoInThree = sos;
    // Two components would take 8 bytes and there are 10: a length that is possible by itself but
    // does not agree with the count.
    twoInThree[0] = 2;
    // Factors that sum to 16 blocks per MCU if the three components shared one scan.
    JpegFixture wide = photo();
    // 8 + 4 + 4 = 16 blocks, over the limit of 10. The file is encoded with one scan per
    // component, where that limit does not apply, and its first header is then rewritten to name
    // all three.
    wide.sampling = {{4, 2}, {2, 2}, {2, 2}};
    wide.scans = JpegScans::perComponent;
    const Bytes interleavedWide = withPayload(encodeJpeg(wide), SOS, 0, {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});
    const int acScan = [&] {
        for (int i = 0;; ++i) {
            // Index 3 holds Ss only when the scan has one component, so the count has to be tested
            // first.
            if (payloadOf(p, SOS, i)[0] == 1 && payloadOf(p, SOS, i)[3] > 0) return i;
        }
    }();
    // In the progressive file the first scan has three components, with Ss, Se and Ah/Al at 7, 8
    // and 9; in acScan they are at 3, 4 and 5. A packed 0x20 means Ah 2 and Al 0, where Ah would
    // have to be 1.
    return {
        {"sos_odd_length", withPayload(b, SOS, 0, odd), invalid + "SOS has wrong length"},
        {"sos_too_long", withPayload(b, SOS, 0, tooLong), invalid + "SOS has wrong length"},
        {"sos_too_short", withPayload(b, SOS, 0, {1, 1, 0}), invalid + "SOS has wrong length"},
        {"sos_count_disagrees", withPayload(b, SOS, 0, twoInThree), invalid + "SOS length inconsistent with number of components"},
        {"unknown_selector", withPayloadByte(b, SOS, 0, 3, 9), invalid + "unknown component selector"},
        {"repeated_selector", withPayloadByte(b, SOS, 0, 3, sos[1]), invalid + "repeated component selector"},
        {"td_2_in_baseline", withPayloadByte(b, SOS, 0, 2, 0x20), invalid + "bad Td value"},
        {"ta_2_in_baseline", withPayloadByte(b, SOS, 0, 2, 0x02), invalid + "bad Ta value"},
        {"td_4", withPayloadByte(p, SOS, 0, 2, 0x40), invalid + "bad Td value"},
        {"sixteen_blocks_per_mcu", interleavedWide, invalid + "total sampling factors too large"},
        {"dc_scan_with_se_5", withPayloadByte(p, SOS, 0, 8, 5), invalid + "bad spectral selection bounds"},
        {"ss_after_se", withPayloadByte(withPayloadByte(p, SOS, acScan, 3, 10), SOS, acScan, 4, 5),
         invalid + "bad spectral selection bounds"},
        {"se_64", withPayloadByte(p, SOS, acScan, 4, 64), invalid + "bad spectral selection bounds"},
        {"ac_scan_of_three_components",
         withPayloadByte(withPayloadByte(p, SOS, 0, 7, 1), SOS, 0, 8, 5),
         invalid + "progressive AC coefficients for more than one component"},
        {"ah_not_al_plus_one", withPayloadByte(p, SOS, acScan, 5, 0x20), invalid + "bad successive approximation values"},
        {"al_14", withPayloadByte(p, SOS, 0, 9, 0x0E), invalid + "bad successive approximation values"},
    };
}

// The progressive file with its last scan, header and data, repeated until it has `total` scans.
Bytes withScans(int total) {
    const Bytes& p = progressive();
    int scans = 0;
    for (const auto& part : jpegParts(p)) scans += part.marker == SOS;
    // Iterators into the cached file, which lives on, so they remain good while the copies are put
    // together.
    const auto lastScan = p.begin() + static_cast<std::ptrdiff_t>(findSegment(p, SOS, scans - 1));
    const std::size_t eoi = findSegment(p, EOI);
    Bytes repeated;
    // Copies everything from the last SOS up to the EOI. If the file already has `total` scans or
    // more, nothing is added.
    for (int i = scans; i < total; ++i) repeated.insert(repeated.end(), lastScan, p.begin() + static_cast<std::ptrdiff_t>(eoi));
    return splice(p, eoi, 0, repeated);
}

std::vector<Case> limits() {
    const Bytes& b = baseline();
    JpegFixture fullChroma = photo();
    // Full chroma is needed to pass the buffer limit. At 2 bytes per coefficient, three full
    // planes take 3 x 2 x 268435456 = 1610612736 bytes; with 4:2:0 it would be half of that, below
    // the limit.
    fullChroma.sampling = {};
    fullChroma.scans = JpegScans::progressive;
    // 16384 x 16384 is exactly 268435456, the pixel limit itself, so the canvas is allowed and the
    // buffers are what fails.
    const Bytes bigProgressive = withSize(encodeJpeg(fullChroma), 0xC2, 16384, 16384);
    // At 65501x8 the picture has only 524008 pixels, so the limit on a side is tested apart from
    // the one on the area.
    JpegFixture grey = photo(JpegColour::grey);
    return {
        {"more_than_256_scans", withScans(imaging::jpeg::maxScans + 1), unsupported + "more than 256 scans"},
        {"canvas_limit", withSize(b, SOF0, 65535, 65535),
         "image: picture of 65535x65535 pixels is larger than the limit of 268435456 pixels"},
        {"side_above_65500", withSize(encodeJpeg(grey), SOF0, 65501, 8),
         "image: JPEG of 65501x8 pixels has a side longer than the limit of 65500 pixels"},
        {"coefficient_buffers", bigProgressive,
         "image: JPEG of 16384x16384 pixels needs 1610612736 bytes of coefficient buffers, more than the "
         "limit of 1073741824 bytes"},
        // What is certainly wrong with the file comes before what photocap cannot afford.
        {"broken_and_too_large", insertedBefore(bigProgressive, EOI, segment(0xDD, {1})), invalid + "DRI has wrong length"},
    };
}

// The other side of the limit: one scan more is refused in the case list above.
TEST(JpegFailures, AsManyScansAsTheLimitStillDecode) {
    EXPECT_TRUE(imaging::decodeJpeg(withScans(imaging::jpeg::maxScans)));
    EXPECT_TRUE(imaging::decodeJpegRows(withScans(imaging::jpeg::maxScans)));
}

// The decode that drops its rows refuses alike.
std::string rowsFailure(const Bytes& file) {
    auto size = imaging::decodeJpegRows(file);
    // An unexpected success becomes a text too, so it shows as a mismatch in the comparison and
    // error() is not asked of a result that has none.
    return size ? std::string("decoded") : size.error().text;
}

void expectTexts(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both decodes run on each case, so neither can drift from the other in what it refuses or
        // in which fault it reports first.
        EXPECT_EQ(decodeFailure(c.file), c.text);
        EXPECT_EQ(rowsFailure(c.file), c.text);
    }
}

TEST(JpegFailures, Truncations) { expectTexts(truncations()); }
TEST(JpegFailures, DamagedEntropyCodedData) { expectTexts(entropyDamage()); }
TEST(JpegFailures, MarkerStream) { expectTexts(markerFailures()); }
TEST(JpegFailures, CodingProcesses) { expectTexts(processFailures()); }
TEST(JpegFailures, FrameHeader) { expectTexts(frameFailures()); }
TEST(JpegFailures, Tables) { expectTexts(tableFailures()); }
TEST(JpegFailures, ScanHeader) { expectTexts(scanFailures()); }
TEST(JpegFailures, ResourceLimits) { expectTexts(limits()); }

TEST(JpegFailures, EveryTruncationOfAFileFails) {
    // Cutting a progressive file with restart markers at every length never decodes and never
    // gives anything but the three end-of-file texts.
    JpegFixture fixture = photo();
    // A small picture keeps the loop short, as each length is decoded twice.
    fixture.width = 24;
    fixture.height = 16;
    fixture.scans = JpegScans::progressive;
    fixture.restartInterval = 2;
    const Bytes file = encodeJpeg(fixture);
    // Stops before the full length, since the whole file is sound and would decode.
    for (std::size_t size = 0; size < file.size(); ++size) {
        const std::string text = decodeFailure(firstBytes(file, size));
        EXPECT_EQ(rowsFailure(firstBytes(file, size)), text) << "at " << size;
        // Zero or one byte cannot hold an SOI, so these files are refused as not being JPEGs
        // before any end-of-file text can apply.
        if (size < 2) {
            EXPECT_EQ(text, invalid + "missing SOI marker") << "at " << size;
        } else {
            EXPECT_TRUE(text == "unexpected EOF" || text == "EOF" || text == invalid + "short Huffman data")
                << "at " << size << ": " << text;
        }
    }
}

}  // namespace
}  // namespace photocap::testing
