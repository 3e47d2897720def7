/*
 * Chooses the colour model from the marker walk; with three components, a JFIF marker outranks
 * both the Adobe transform and the component identifiers.
 */
#include "imaging/jpeg/colour_model.hpp"

namespace photocap::imaging::jpeg {

ColourModel colourModelOf(const MarkerWalk& walk) {
    const Frame& frame = walk.frame;
    switch (frame.componentCount) {
        case 1: return ColourModel::grey;
        case 4: return walk.adobeTransform == 0 ? ColourModel::storedCmyk : ColourModel::ycck;
        default: break;
    }
    if (walk.jfif) return ColourModel::yCbCr;
    const bool adobeRgb = walk.adobe && walk.adobeTransform == 0;
    // Identifiers R, G, B mean RGB even when an Adobe marker states another transform.
    const bool namedRgb = frame.components[0].id == 'R' && frame.components[1].id == 'G' &&
                          frame.components[2].id == 'B';
    return adobeRgb || namedRgb ? ColourModel::rgb : ColourModel::yCbCr;
}

}  // namespace photocap::imaging::jpeg
