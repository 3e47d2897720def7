// Writes a few photo-like JPEGs with realistic EXIF from fictional cameras, for the demo and the
// end-to-end tests: drawn scenes (sky, sun, hills, water, a town at night) with a little grain, so
// they compress like photographs rather than like flat colour or noise.
//
//   make_demo_photos FOLDER [--large]
//
// --large adds a 12-megapixel photo (4032 x 3024) for benchmarks.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// ---- a tiny TIFF/EXIF writer: IFD0 and the Exif sub-directory are all the demo needs ----

struct Entry {
    std::uint16_t tag;
    std::uint16_t type;  // 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL
    // Counts elements of the type, not bytes: a RATIONAL holds 8 bytes with a count of 1, and
    // ASCII counts its closing NUL.
    std::uint32_t count;
    std::vector<std::uint8_t> value;  // big-endian bytes
};

// Keeps only the low 16 bits of v, so put32 can pass each half: 0x12345678 goes out as 12 34, then
// 56 78.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

// The NUL is part of the value and of the count, so "NL-9" takes 5 bytes and no longer fits in an
// entry's 4-byte field.
Entry ascii(std::uint16_t tag, const std::string& text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return {tag, 2, static_cast<std::uint32_t>(bytes.size()), bytes};
}

Entry shorts(std::uint16_t tag, std::vector<std::uint16_t> values) {
    std::vector<std::uint8_t> bytes;
    for (auto v : values) put16(bytes, v);
    return {tag, 3, static_cast<std::uint32_t>(values.size()), bytes};
}

Entry rational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator) {
    std::vector<std::uint8_t> bytes;
    put32(bytes, numerator);
    put32(bytes, denominator);
    return {tag, 5, 1, bytes};
}

Entry longValue(std::uint16_t tag, std::uint32_t v) {
    std::vector<std::uint8_t> bytes;
    put32(bytes, v);
    return {tag, 4, 1, bytes};
}

// Lays out one directory at `offset` in `tiff`; values longer than 4 bytes follow it.
void writeDirectory(std::vector<std::uint8_t>& tiff, const std::vector<Entry>& entries) {
    // Offsets in a TIFF count from its first byte, so `tiff` must already hold everything that
    // precedes this directory. Entries are written in the order given, and TIFF wants them in
    // ascending tag order.
    const std::uint32_t offset = static_cast<std::uint32_t>(tiff.size());
    // The directory takes 2 bytes for the entry count, 12 per entry and 4 for the link to the next
    // one. Six entries at offset 8 put the first long value at 8 + 2 + 72 + 4 = 86.
    std::uint32_t dataOffset = offset + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    std::vector<std::uint8_t> data;
    put16(tiff, static_cast<std::uint32_t>(entries.size()));
    for (const auto& e : entries) {
        put16(tiff, e.tag);
        put16(tiff, e.type);
        put32(tiff, e.count);
        // Short values sit in the entry itself, left-aligned and padded with zeros: the SHORT 1
        // becomes 00 01 00 00.
        if (e.value.size() <= 4) {
            std::vector<std::uint8_t> field = e.value;
            field.resize(4, 0);
            tiff.insert(tiff.end(), field.begin(), field.end());
        } else {
            put32(tiff, dataOffset + static_cast<std::uint32_t>(data.size()));
            data.insert(data.end(), e.value.begin(), e.value.end());
            // TIFF values start on even offsets. The pad byte keeps the next value, and a
            // directory appended later, aligned; the entry's count leaves it out.
            if (data.size() % 2) data.push_back(0);
        }
    }
    put32(tiff, 0);  // no next directory
    tiff.insert(tiff.end(), data.begin(), data.end());
}

struct Camera {
    std::string make, model, dateTimeOriginal;
    // An integer, so that it can be the numerator over 10: 56 is written as 56/10, f/5.6.
    std::uint32_t fNumberTimesTen;
    std::vector<std::uint16_t> iso;
    std::uint16_t focalLength35;
};

std::vector<std::uint8_t> exifSegment(const Camera& camera, int width, int height) {
    std::vector<Entry> exif = {
        rational(0x829A, 1, 250),                       // ExposureTime
        rational(0x829D, camera.fNumberTimesTen, 10),   // FNumber
        shorts(0x8827, camera.iso),                     // ISOSpeedRatings
        {0x9000, 7, 4, {'0', '2', '3', '0'}},           // ExifVersion
        ascii(0x9003, camera.dateTimeOriginal),         // DateTimeOriginal
        ascii(0x9004, camera.dateTimeOriginal),         // DateTimeDigitized
        longValue(0xA002, static_cast<std::uint32_t>(width)),   // PixelXDimension
        longValue(0xA003, static_cast<std::uint32_t>(height)),  // PixelYDimension
        shorts(0xA405, {camera.focalLength35}),         // FocalLengthIn35mmFilm
    };
    // DateTime has room for whole seconds only, so "2023:09:03 10:15:42.37" loses its ".37" here
    // while the Exif directory keeps the full text.
    std::string dateTime = camera.dateTimeOriginal.substr(0, 19);
    std::vector<Entry> ifd0 = {
        ascii(0x010F, camera.make),
        ascii(0x0110, camera.model),
        shorts(0x0112, {1}),  // Orientation
        ascii(0x0131, "photocap demo generator"),
        ascii(0x0132, dateTime),
        longValue(0x8769, 0),  // ExifIFDPointer, filled in below
    };

    // The header: MM for big-endian, the magic number 42, and the offset of IFD0, which is 8 and
    // therefore has to be written straight after it.
    std::vector<std::uint8_t> tiff = {'M', 'M', 0, 42, 0, 0, 0, 8};
    writeDirectory(tiff, ifd0);
    // Known only once IFD0 and its long values are laid out, which is why the pointer starts as 0
    // and is patched afterwards.
    const std::uint32_t exifOffset = static_cast<std::uint32_t>(tiff.size());
    writeDirectory(tiff, exif);
    // Patch the pointer: it is the last entry of IFD0.
    const std::size_t pointerField = 8 + 2 + 12 * (ifd0.size() - 1) + 8;
    // With six entries the field is at 8 + 2 + 60 + 8 = 78, past the last entry's tag, type and
    // count. An entry added after the pointer in IFD0 would be overwritten instead.
    for (int i = 0; i < 4; ++i) tiff[pointerField + i] = static_cast<std::uint8_t>(exifOffset >> (24 - 8 * i));

    // This prefix goes on last because the TIFF offsets count from "MM", not from the start of the
    // segment.
    std::vector<std::uint8_t> segment = {'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    return segment;
}

// ---- scenes ----

struct Rgb {
    double r, g, b;
};

// Clamping t lets the scenes pass unbounded depths: (v - hill1) * 6 simply stays at the second
// colour from 1/6 below the ridge on.
Rgb mix(Rgb a, Rgb b, double t) {
    t = std::fmin(1.0, std::fmax(0.0, t));
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Deterministic grain, so every run writes the same files.
double grain(std::uint32_t x, std::uint32_t y) {
    // Relies on unsigned arithmetic wrapping around. The low byte of the hash gives 256 levels
    // from -0.5 to 0.5.
    std::uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>((h ^ (h >> 16)) & 0xFF) / 255.0 - 0.5;
}

// u and v run from 0 at the left and top towards 1. Each layer paints over the ones before it, so
// the order of the steps decides what is in front.
Rgb sunset(double u, double v, int x, int y) {
    Rgb sky = v < 0.55 ? mix({70, 40, 120}, {250, 150, 60}, v / 0.55) : Rgb{250, 150, 60};
    double sun = std::hypot((u - 0.62) * 1.5, v - 0.5);  // the scenes are 3:2
    // The disc blends up to 30% into the sky at its rim; the glow around it fades fully into the
    // sky at distance 0.25, leaving no outer edge.
    if (sun < 0.06) sky = mix({255, 240, 190}, sky, sun / 0.06 * 0.3);
    else if (sun < 0.25) sky = mix({255, 200, 120}, sky, (sun - 0.06) / 0.19);
    double hill1 = 0.58 + 0.05 * std::sin(u * 7.0) + 0.02 * std::sin(u * 23.0 + 1.0);
    double hill2 = 0.66 + 0.04 * std::sin(u * 4.0 + 2.0) + 0.015 * std::sin(u * 31.0);
    if (v > hill1) sky = mix({90, 50, 70}, {40, 25, 40}, (v - hill1) * 6);
    if (v > hill2) sky = mix({35, 30, 35}, {15, 15, 20}, (v - hill2) * 3);
    if (v > 0.8) {  // a lake mirrors the sky, darker, with ripples
        double ripple = 0.02 * std::sin(v * 400.0 + std::sin(u * 30.0) * 3.0);
        // Reflects about v = 0.8, so 0.9 samples 0.7. The mirrored v never exceeds 0.8, which
        // keeps the recursion one level deep.
        Rgb mirrored = sunset(u + ripple, 1.6 - v, x, y);
        sky = mix(mirrored, {20, 20, 40}, 0.45);
    }
    return sky;
}

Rgb mountains(double u, double v, int, int) {
    Rgb c = mix({90, 150, 230}, {200, 225, 250}, v / 0.5);
    // A smaller v is higher up. Each fmax term is a triangular peak: the first lifts the ridge by
    // 0.25 at u = 0.35 and fades out a third of the width to either side.
    double peak = 0.45 - 0.25 * std::fmax(0.0, 1.0 - std::fabs(u - 0.35) * 3.0) -
                  0.18 * std::fmax(0.0, 1.0 - std::fabs(u - 0.72) * 4.0) + 0.01 * std::sin(u * 90.0);
    if (v > peak) {
        double depth = v - peak;
        // Snow covers the top 0.06 below the ridge line, with rock under it.
        c = depth < 0.06 ? Rgb{240, 242, 248} : mix({110, 110, 120}, {70, 80, 75}, depth * 3);
    }
    double forest = 0.62 + 0.015 * std::sin(u * 200.0) * std::sin(u * 13.0);
    if (v > forest) c = mix({30, 80, 40}, {15, 45, 25}, (v - forest) * 5);
    if (v > 0.78) c = mix({40, 90, 120}, {20, 50, 80}, (v - 0.78) * 4);
    return c;
}

Rgb town(double u, double v, int x, int y) {
    Rgb c = mix({5, 8, 30}, {30, 30, 70}, v);
    // Dividing by 3 makes each star a 3 x 3 pixel block. Only the highest of the 256 grain levels
    // passes 0.497, as the next is about 0.496, so roughly one block in 256 lights up. Buildings
    // drawn later cover the stars behind them.
    if (grain(static_cast<std::uint32_t>(x / 3), static_cast<std::uint32_t>(y / 3)) > 0.497 && v < 0.5) c = {230, 230, 255};
    int building = static_cast<int>(u * 23.0);
    // The hash of the building's number gives all its pixels the same roof line, between 0.45 and
    // 0.75.
    double top = 0.45 + 0.3 * (0.5 + grain(static_cast<std::uint32_t>(building), 7u));
    if (v > top) {
        c = {20, 20, 28};
        // Position within a window cell, six cells across each building and 90 down the picture.
        // The grain lookup below uses the same grid (23 * 6 = 138), so a window is lit or dark as
        // a whole; about 60% are lit.
        double wx = std::fmod(u * 23.0 * 6.0, 1.0), wy = std::fmod(v * 90.0, 1.0);
        if (wx > 0.3 && wx < 0.7 && wy > 0.3 && wy < 0.75 &&
            grain(static_cast<std::uint32_t>(u * 138.0), static_cast<std::uint32_t>(v * 90.0)) > -0.1) {
            c = {250, 210, 120};
        }
    }
    if (v > 0.93) c = {40, 40, 45};
    return c;
}

using Scene = Rgb (*)(double, double, int, int);

// Returns false when the file cannot be opened or closed. Errors inside libjpeg go to its standard
// handler, which exits the program.
bool writeJpeg(const std::string& path, int width, int height, Scene scene, const Camera& camera) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // Has to be set before jpeg_create_compress, which may already report errors through it.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs the input colour space set first, and resets the other parameters, so quality and the
    // JFIF switch must come after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.write_JFIF_header = FALSE;  // camera files carry EXIF in place of JFIF
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> app1 = exifSegment(camera, width, height);
    // libjpeg accepts extra markers only between jpeg_start_compress and the first scanline.
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgb c = scene(static_cast<double>(x) / width, static_cast<double>(y) / height, x, y);
            // One value for all three channels, so the grain shifts brightness by up to 5 levels
            // without tinting.
            double n = grain(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) * 10.0;
            // Clamped before the cast, since converting a double outside the range of the integer
            // type is undefined.
            row[3 * x + 0] = static_cast<std::uint8_t>(std::fmin(255.0, std::fmax(0.0, c.r + n)));
            row[3 * x + 1] = static_cast<std::uint8_t>(std::fmin(255.0, std::fmax(0.0, c.g + n)));
            row[3 * x + 2] = static_cast<std::uint8_t>(std::fmin(255.0, std::fmax(0.0, c.b + n)));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Buffered bytes may reach the disk only here, so a full disk can first show up as a failed
    // close.
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_demo_photos FOLDER [--large]\n");
        return 2;
    }
    const std::string folder = argv[1];
    // Recognised only as the second argument; anything else there is ignored.
    const bool large = argc > 2 && std::strcmp(argv[2], "--large") == 0;

    struct Photo {
        const char* name;
        int width, height;
        Scene scene;
        Camera camera;
    };
    std::vector<Photo> photos = {
        {"DSC_0412.JPG", 3000, 2000, sunset,
         {"Nordlicht Optics", "NL-7 Mark II", "2024:06:21 21:48:05", 56, {200}, 35}},
        {"IMG_2271.JPG", 2400, 1800, mountains,
         {"Kestrel", "Kestrel Trail 45", "2023:09:03 10:15:42.37", 80, {100, 100}, 24}},
        {"P1030977.JPG", 2000, 1500, town,
         {"Aurum Camera Co.", "Aurum X100", "2025:01:11 19:02:33", 18, {3200}, 50}},
    };
    if (large) {
        photos.push_back({"LARGE_12MP.JPG", 4032, 3024, sunset,
                          {"Nordlicht Optics", "NL-9", "2024:07:02 20:31:12", 40, {400}, 28}});
    }
    // Stops at the first failure and leaves the photos already written. The folder must exist,
    // since fopen does not create it.
    for (const auto& p : photos) {
        const std::string path = folder + "/" + p.name;
        if (!writeJpeg(path, p.width, p.height, p.scene, p.camera)) {
            std::fprintf(stderr, "make_demo_photos: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s (%dx%d)\n", path.c_str(), p.width, p.height);
    }
    return 0;
}
