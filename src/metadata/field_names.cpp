/*
 * Turns a directory kind and a tag id into a field name by binary search in constant tables. The
 * kind picks the table first, because the same id can mean different things: 0x0001 is
 * GPSLatitudeRef in the GPS directory and InteroperabilityIndex in the interoperability one. The
 * search relies on ids in strictly rising order, which is checked while compiling. Nothing is
 * built at run time, and the names returned are views of string literals, so they stay valid for
 * the whole run.
 */
#include "metadata/field_names.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace photocap::metadata {
namespace {

// One row of a table. Five of the names are repeated as constants in the header's fieldNames, and
// shootingTime looks two of those up by exact match, so a name changed here has to change there
// too.
struct NamedTag {
    std::uint16_t tagId;
    std::string_view name;
};

// IFD0 and the Exif sub-directory share this table (86 names): the TIFF tags that describe the
// primary image, the three sub-directory pointers, the Exif tags of EXIF 2.2 and, as the lens is
// part of the shooting data, the two lens names that EXIF 2.3 added. The strip and thumbnail
// layout tags are left out, as they say nothing about the photo. Sorted by id for the search.
constexpr std::array<NamedTag, 86> mainTable{{
    {0x0100, "ImageWidth"},
    {0x0101, "ImageLength"},
    {0x0102, "BitsPerSample"},
    {0x0103, "Compression"},
    {0x0106, "PhotometricInterpretation"},
    {0x010E, "ImageDescription"},
    {0x010F, "Make"},
    {0x0110, "Model"},
    {0x0112, "Orientation"},
    {0x0115, "SamplesPerPixel"},
    {0x011A, "XResolution"},
    {0x011B, "YResolution"},
    {0x011C, "PlanarConfiguration"},
    {0x0128, "ResolutionUnit"},
    {0x012D, "TransferFunction"},
    {0x0131, "Software"},
    {0x0132, "DateTime"},
    {0x013B, "Artist"},
    {0x013E, "WhitePoint"},
    {0x013F, "PrimaryChromaticities"},
    {0x0211, "YCbCrCoefficients"},
    {0x0212, "YCbCrSubSampling"},
    {0x0213, "YCbCrPositioning"},
    {0x0214, "ReferenceBlackWhite"},
    {0x8298, "Copyright"},
    {0x829A, "ExposureTime"},
    {0x829D, "FNumber"},
    {0x8769, "ExifIFDPointer"},
    {0x8822, "ExposureProgram"},
    {0x8824, "SpectralSensitivity"},
    {0x8825, "GPSInfoIFDPointer"},
    {0x8827, "ISOSpeedRatings"},
    {0x8828, "OECF"},
    {0x9000, "ExifVersion"},
    {0x9003, "DateTimeOriginal"},
    {0x9004, "DateTimeDigitized"},
    {0x9101, "ComponentsConfiguration"},
    {0x9102, "CompressedBitsPerPixel"},
    {0x9201, "ShutterSpeedValue"},
    {0x9202, "ApertureValue"},
    {0x9203, "BrightnessValue"},
    {0x9204, "ExposureBiasValue"},
    {0x9205, "MaxApertureValue"},
    {0x9206, "SubjectDistance"},
    {0x9207, "MeteringMode"},
    {0x9208, "LightSource"},
    {0x9209, "Flash"},
    {0x920A, "FocalLength"},
    {0x9214, "SubjectArea"},
    {0x927C, "MakerNote"},
    {0x9286, "UserComment"},
    {0x9290, "SubSecTime"},
    {0x9291, "SubSecTimeOriginal"},
    {0x9292, "SubSecTimeDigitized"},
    {0xA000, "FlashpixVersion"},
    {0xA001, "ColorSpace"},
    {0xA002, "PixelXDimension"},
    {0xA003, "PixelYDimension"},
    {0xA004, "RelatedSoundFile"},
    {0xA005, "InteroperabilityIFDPointer"},
    {0xA20B, "FlashEnergy"},
    {0xA20C, "SpatialFrequencyResponse"},
    {0xA20E, "FocalPlaneXResolution"},
    {0xA20F, "FocalPlaneYResolution"},
    {0xA210, "FocalPlaneResolutionUnit"},
    {0xA214, "SubjectLocation"},
    {0xA215, "ExposureIndex"},
    {0xA217, "SensingMethod"},
    {0xA300, "FileSource"},
    {0xA301, "SceneType"},
    {0xA302, "CFAPattern"},
    {0xA401, "CustomRendered"},
    {0xA402, "ExposureMode"},
    {0xA403, "WhiteBalance"},
    {0xA404, "DigitalZoomRatio"},
    {0xA405, "FocalLengthIn35mmFilm"},
    {0xA406, "SceneCaptureType"},
    {0xA407, "GainControl"},
    {0xA408, "Contrast"},
    {0xA409, "Saturation"},
    {0xA40A, "Sharpness"},
    {0xA40B, "DeviceSettingDescription"},
    {0xA40C, "SubjectDistanceRange"},
    {0xA420, "ImageUniqueID"},
    {0xA433, "LensMake"},
    {0xA434, "LensModel"},
}};

// The GPS tags 0x00 to 0x1E, with the names EXIF 2.3 gives them.
constexpr std::array<NamedTag, 31> gpsTable{{
    {0x00, "GPSVersionID"},        {0x01, "GPSLatitudeRef"},     {0x02, "GPSLatitude"},
    {0x03, "GPSLongitudeRef"},     {0x04, "GPSLongitude"},       {0x05, "GPSAltitudeRef"},
    {0x06, "GPSAltitude"},         {0x07, "GPSTimeStamp"},       {0x08, "GPSSatellites"},
    {0x09, "GPSStatus"},           {0x0A, "GPSMeasureMode"},     {0x0B, "GPSDOP"},
    {0x0C, "GPSSpeedRef"},         {0x0D, "GPSSpeed"},           {0x0E, "GPSTrackRef"},
    {0x0F, "GPSTrack"},            {0x10, "GPSImgDirectionRef"}, {0x11, "GPSImgDirection"},
    {0x12, "GPSMapDatum"},         {0x13, "GPSDestLatitudeRef"}, {0x14, "GPSDestLatitude"},
    {0x15, "GPSDestLongitudeRef"}, {0x16, "GPSDestLongitude"},   {0x17, "GPSDestBearingRef"},
    {0x18, "GPSDestBearing"},      {0x19, "GPSDestDistanceRef"}, {0x1A, "GPSDestDistance"},
    {0x1B, "GPSProcessingMethod"}, {0x1C, "GPSAreaInformation"}, {0x1D, "GPSDateStamp"},
    {0x1E, "GPSDifferential"},
}};

// The thumbnail directory feeds only the position and length of its JPEG stream.
constexpr std::array<NamedTag, 2> ifd1Table{{
    {0x0201, "ThumbJPEGInterchangeFormat"},
    {0x0202, "ThumbJPEGInterchangeFormatLength"},
}};

// Id 0x0001 also stands in gpsTable under another name, so this row cannot be merged into a shared
// table.
constexpr std::array<NamedTag, 1> interoperabilityTable{{{0x0001, "InteroperabilityIndex"}}};

// Holds when the ids rise strictly, which is what the binary search in fieldName needs.
constexpr bool sortedById(std::span<const NamedTag> table) {
    // Sorting alone would let equal ids through, and the search would then find only the first of
    // them. In a sorted table equal ids are neighbours, so adjacent_find reaching the end proves
    // there are none.
    return std::ranges::is_sorted(table, {}, &NamedTag::tagId) &&
           std::ranges::adjacent_find(table, {}, &NamedTag::tagId) == table.end();
}
// Stops the build when a row is added out of order or twice. It also catches an array size left
// too large: the unfilled rows get id 0 at the end, which breaks the order. The interoperability
// table needs no check while it has a single row.
static_assert(sortedById(mainTable) && sortedById(gpsTable) && sortedById(ifd1Table));

// The spans point at the constant tables above, so they never dangle. The switch has no default,
// which lets a compiler warn when a new directory kind has no case here.
std::span<const NamedTag> tableOf(DirectoryKind directory) {
    switch (directory) {
        case DirectoryKind::ifd0:
        case DirectoryKind::exif: return mainTable;
        case DirectoryKind::ifd1: return ifd1Table;
        case DirectoryKind::gps: return gpsTable;
        case DirectoryKind::interoperability: return interoperabilityTable;
    }
    // Reached only for a value that is none of the named kinds. The empty span makes fieldName
    // return nothing.
    return {};
}

}  // namespace

// Takes a number of steps that grows with the logarithm of the table size, and copies no text.
std::optional<std::string_view> fieldName(DirectoryKind directory, std::uint16_t tagId) {
    const auto table = tableOf(directory);
    // Finds the first row whose id is not below tagId. That is the wanted row if there is one,
    // otherwise the next higher id or the end.
    const auto found = std::ranges::lower_bound(table, tagId, {}, &NamedTag::tagId);
    // The end has to be tested before the row is read. For ifd0, 0x0104 lands on the row of
    // 0x0106, so the ids differ and nothing is returned; 0xFFFF lands on the end.
    if (found == table.end() || found->tagId != tagId) return std::nullopt;
    return found->name;
}

}  // namespace photocap::metadata
