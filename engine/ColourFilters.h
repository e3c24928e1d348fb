#pragma once
// The filter chain that turns decoded pictures of one colour description
// into another: HDR pictures (PQ, HLG) tone-mapped to the standard dynamic
// range, and pictures of another matrix or range converted rather than
// re-labelled. It also scales them to the size the encoder takes.
#include <string>

#include "engine/PictureColours.h"

namespace velmora {

// Filter graph text (the library's syntax) taking pictures of `from` to
// `to` at width x height in `format`; `peakNits` is the brightest light
// an HDR source holds (cd/m²).
std::string ColourConversionFilters(const TPictureColours &from, const TPictureColours &to,
                                    int width, int height, AVPixelFormat format, double peakNits);

// Whether the pictures of `source` must be converted to become what the
// encoder describes (an encoder that describes nothing takes them as they are).
bool NeedsColourConversion(const AVStream *source, const AVCodecContext *encoder);
// The filters converting them, scaled to width x height.
std::string ColourConversionFilters(const AVStream *source, const AVCodecContext *encoder,
                                    int width, int height);

// The brightest light of the stream's pictures from its HDR metadata (the
// content light level, else the mastering display's peak), in cd/m²; the
// 1000 cd/m² phones and HLG displays are made for when it carries none.
double HdrPeakNits(const AVStream *stream);

}  // namespace velmora
