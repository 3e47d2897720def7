#pragma once
// Reading one photo: its metadata stage (open, EXIF, the report texts) and its picture stage (the
// second open, the decode into its canvas), with the failure the run stops at kept as a value, so
// that a photo read ahead of its turn shows it only when its turn comes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/photo_texts.hpp"
#include "error.hpp"
#include "imaging/font/font.hpp"
#include "imaging/picture/canvas.hpp"
#include "imaging/png_encode/png_writer.hpp"
#include "platform/file_identity.hpp"

namespace photocap::batch {

struct PhotoRead {
    // The metadata stage's texts or its failure, which comes before any report line.
    Result<PhotoTexts> texts;
    // The picture stage's canvas or its failure; read only when the texts were.
    Result<imaging::Canvas> canvas;
    // What the writer made of the canvas while it decoded. Declared after the canvas, so it goes
    // first: its tasks read the canvas.
    std::unique_ptr<imaging::PiecesAhead> piecesAhead;
    // The file both opens read, when they read one and the same; nothing otherwise.
    std::optional<platform::FileIdentity> source;
    // Whether any change to the source after its read began shows in its identity.
    bool changesShow = false;

    bool complete() const { return texts && canvas && source; }
    bool failed() const { return !texts || !canvas; }
};

// What a photo's two opens read, all the photo needs of its file; the file is closed again.
struct PhotoFiles {
    Result<PhotoTexts> texts;
    // The whole file as the second open read it, or the picture stage's failure.
    Result<std::vector<std::uint8_t>> bytes;
    // As the first open found it, before anything was read.
    std::optional<platform::FileIdentity> source;
    bool changesShow = false;
};

// Reads the photo at `path`: opens it, reads its EXIF into the report texts, opens it again and
// reads it whole. It has the file open only while it runs.
PhotoFiles readPhotoFiles(const std::string& path);

// Decodes what was read of the photo named `name` into its canvas. With `writer`, the rows above
// the captions are compressed on its workers while the picture decodes, beside whatever else they
// are doing; less of them are held when the photo is read `besideAnother` canvas. The canvas
// takes over the block of `reused`, a canvas done with, where the sizes allow.
// Memory running out is one of its failures, worded with the picture's size once that is known.
PhotoRead decodePhoto(PhotoFiles files, const std::string& name, const imaging::Font& ttffont,
                      imaging::PngWriter* writer, bool besideAnother, imaging::Canvas reused = {});

// Both at once.
PhotoRead readPhoto(const std::string& path, const std::string& name, const imaging::Font& ttffont,
                    imaging::PngWriter* writer, bool besideAnother, imaging::Canvas reused = {});

}  // namespace photocap::batch
