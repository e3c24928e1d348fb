#pragma once
// The colour description of pictures (primaries, transfer, matrix, range):
// what a source's pictures are, as players read an incomplete description;
// what an output of a given size and rate is described as by the television
// standards; and whether pictures must be converted from one to the other.
#include "libav/FFmpegHeaders.h"

namespace velmora {

struct TPictureColours {
  AVColorPrimaries Primaries = AVCOL_PRI_UNSPECIFIED;
  AVColorTransferCharacteristic Transfer = AVCOL_TRC_UNSPECIFIED;
  AVColorSpace Matrix = AVCOL_SPC_UNSPECIFIED;
  AVColorRange Range = AVCOL_RANGE_UNSPECIFIED;
};

// A picture of this size is high definition (BT.709), a smaller one standard
// definition (BT.601).
bool IsHighDefinition(int width, int height);

// Whether the format's values span the full range (JPEG's "J" formats).
bool IsFullRangeFormat(AVPixelFormat format);

// Whether the transfer is one of high dynamic range (PQ or HLG).
bool IsHdrTransfer(AVColorTransferCharacteristic transfer);

// The source stream's colours with what its description leaves open filled
// in as players do: a matrix and primaries by picture size (BT.709 from
// high definition up, BT.601 below; BT.2020 for HDR; JPEG pictures BT.601),
// the BT.709 transfer, and the range its pixel format implies. A matrix the
// conversion filters do not know is taken as unspecified.
TPictureColours SourceColours(const AVCodecParameters *source);

// The standard description of an output picture: BT.709 for high
// definition; BT.601 below it, with the primaries and matrix of 625-line
// systems at rates of the 25 Hz family and of 525-line systems otherwise;
// the 8-bit limited range, or full range for codecs that store only it.
TPictureColours StandardColours(int width, int height, AVRational frameRate, bool fullRange);

// The encoder's own description (set by options): only with a matrix set
// does the encoder describe its pictures.
bool DescribesColours(const AVCodecContext *encoder);
TPictureColours EncoderColours(const AVCodecContext *encoder);
// Fills each field the encoder leaves unspecified from `colours`.
void DescribeColours(AVCodecContext *encoder, const TPictureColours &colours);

// Whether pictures of `from` in `fromFormat` must be converted to become
// `to` in `toFormat`: an HDR transfer, another matrix, or a range that the
// pixel formats alone do not convert. The scaler converts between RGB and
// the BT.601 matrix and between the limited and full-range ("J") formats
// itself.
bool NeedsColourConversion(const TPictureColours &from, AVPixelFormat fromFormat,
                           const TPictureColours &to, AVPixelFormat toFormat);

}  // namespace velmora
