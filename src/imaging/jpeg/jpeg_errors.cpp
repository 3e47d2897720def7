#include "imaging/jpeg/jpeg_errors.hpp"

#include <array>
#include <string_view>

namespace photocap::imaging::jpeg {
namespace {

enum class Kind : std::uint8_t { bare, invalid, unsupported };

struct Message {
    JpegError error;
    Kind kind;
    std::string_view reason;
};

// Indexed by JpegError; the static_assert below keeps the order honest.
constexpr std::array messages{
    Message{JpegError::unexpectedEof, Kind::bare, "unexpected EOF"},
    Message{JpegError::eof, Kind::bare, "EOF"},

    Message{JpegError::missingSoi, Kind::invalid, "missing SOI marker"},
    Message{JpegError::shortSegmentLength, Kind::invalid, "short segment length"},
    Message{JpegError::unknownMarker, Kind::invalid, "unknown marker"},
    Message{JpegError::multipleSof, Kind::invalid, "multiple SOF markers"},
    Message{JpegError::sofWrongLength, Kind::invalid, "SOF has wrong length"},
    Message{JpegError::repeatedComponentId, Kind::invalid, "repeated component identifier"},
    Message{JpegError::badTq, Kind::invalid, "bad Tq value"},
    Message{JpegError::badSamplingFactor, Kind::invalid, "luma/chroma subsampling ratio"},
    Message{JpegError::dqtWrongLength, Kind::invalid, "DQT has wrong length"},
    Message{JpegError::badPq, Kind::invalid, "bad Pq value"},
    Message{JpegError::dhtWrongLength, Kind::invalid, "DHT has wrong length"},
    Message{JpegError::huffmanZeroLength, Kind::invalid, "Huffman table has zero length"},
    Message{JpegError::huffmanExcessiveLength, Kind::invalid, "Huffman table has excessive length"},
    Message{JpegError::badTc, Kind::invalid, "bad Tc value"},
    Message{JpegError::badTh, Kind::invalid, "bad Th value"},
    Message{JpegError::driWrongLength, Kind::invalid, "DRI has wrong length"},
    Message{JpegError::missingSof, Kind::invalid, "missing SOF marker"},
    Message{JpegError::sosWrongLength, Kind::invalid, "SOS has wrong length"},
    Message{JpegError::sosLengthInconsistent, Kind::invalid,
            "SOS length inconsistent with number of components"},
    Message{JpegError::unknownComponentSelector, Kind::invalid, "unknown component selector"},
    Message{JpegError::repeatedComponentSelector, Kind::invalid, "repeated component selector"},
    Message{JpegError::badTd, Kind::invalid, "bad Td value"},
    Message{JpegError::badTa, Kind::invalid, "bad Ta value"},
    Message{JpegError::totalSamplingFactorsTooLarge, Kind::invalid, "total sampling factors too large"},
    Message{JpegError::badSpectralSelection, Kind::invalid, "bad spectral selection bounds"},
    Message{JpegError::progressiveAcForSeveralComponents, Kind::invalid,
            "progressive AC coefficients for more than one component"},
    Message{JpegError::badSuccessiveApproximation, Kind::invalid, "bad successive approximation values"},
    Message{JpegError::badRstMarker, Kind::invalid, "bad RST marker"},
    Message{JpegError::badHuffmanCode, Kind::invalid, "bad Huffman code"},
    Message{JpegError::uninitializedHuffmanTable, Kind::invalid, "uninitialized Huffman table"},
    Message{JpegError::shortHuffmanData, Kind::invalid, "short Huffman data"},
    Message{JpegError::missingFf00, Kind::invalid, "missing 0xff00 sequence"},
    Message{JpegError::tooManyCoefficients, Kind::invalid, "too many coefficients"},
    Message{JpegError::unexpectedHuffmanCode, Kind::invalid, "unexpected Huffman code"},
    Message{JpegError::missingSos, Kind::invalid, "missing SOS marker"},

    Message{JpegError::unsupportedMarker, Kind::unsupported, "unknown marker"},
    Message{JpegError::numberOfComponents, Kind::unsupported, "number of components"},
    Message{JpegError::precision, Kind::unsupported, "precision"},
    Message{JpegError::unsupportedSubsampling, Kind::unsupported, "luma/chroma subsampling ratio"},
    Message{JpegError::excessiveDcComponent, Kind::unsupported, "excessive DC component"},
    Message{JpegError::cmykWithoutAdobe, Kind::unsupported,
            "unknown color model: 4-component JPEG doesn't have Adobe APP14 metadata"},
    Message{JpegError::repeatedSequentialScan, Kind::unsupported,
            "sequential scan after all components were decoded"},
    Message{JpegError::tooManyScans, Kind::unsupported, "more than 256 scans"},
};

static_assert(listsEveryErrorInOrder(messages, &Message::error, JpegError::tooManyScans),
              "messages must be listed in the order of JpegError");

}  // namespace

std::string jpegErrorText(JpegError error) {
    const Message& m = messages[static_cast<std::size_t>(error)];
    std::string text;
    switch (m.kind) {
        case Kind::bare: break;
        case Kind::invalid: text = "invalid JPEG format: "; break;
        case Kind::unsupported: text = "unsupported JPEG feature: "; break;
    }
    text.append(m.reason);
    return text;
}

}  // namespace photocap::imaging::jpeg
