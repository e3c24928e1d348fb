#include "engine/PictureColours.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "libav/FFmpegLoader.h"

namespace velmora {

namespace {

// From 1280 columns or 720 lines up a picture is high definition.
constexpr int kHighDefinitionWidth = 1280;
constexpr int kHighDefinitionHeight = 720;

// The pixel formats whose values span the full range (JPEG's).
constexpr AVPixelFormat kFullRangeFormats[] = {
    AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ444P,
    AV_PIX_FMT_YUVJ440P, AV_PIX_FMT_YUVJ411P,
};

constexpr AVColorTransferCharacteristic kHdrTransfers[] = {
    AVCOL_TRC_SMPTE2084,     // PQ
    AVCOL_TRC_ARIB_STD_B67,  // HLG
};

// Rates of the 25 Hz family (625-line systems); other rates are taken as
// the 30 Hz family's (525-line systems).
constexpr double kRates25Family[] = {12.5, 25, 50, 100};
constexpr double kSameRate = 0.01;  // share by which a rate may differ

// The three standard descriptions: primaries, transfer and matrix.
struct TStandard {
  AVColorPrimaries Primaries;
  AVColorTransferCharacteristic Transfer;
  AVColorSpace Matrix;
};
constexpr TStandard kHighDefinition{AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709};
constexpr TStandard kLines625{AVCOL_PRI_BT470BG, AVCOL_TRC_SMPTE170M, AVCOL_SPC_BT470BG};
constexpr TStandard kLines525{AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M, AVCOL_SPC_SMPTE170M};

// The matrices the conversion filters know, each with the one it shares its
// coefficients with (BT.470BG and SMPTE 170M are both BT.601's); a source
// of another matrix is taken as the standard of its size says.
struct TMatrixRow {
  AVColorSpace Matrix;
  AVColorSpace Coefficients;
};
constexpr TMatrixRow kKnownMatrices[] = {
    {AVCOL_SPC_RGB, AVCOL_SPC_RGB},
    {AVCOL_SPC_BT709, AVCOL_SPC_BT709},
    {AVCOL_SPC_FCC, AVCOL_SPC_FCC},
    {AVCOL_SPC_BT470BG, AVCOL_SPC_SMPTE170M},
    {AVCOL_SPC_SMPTE170M, AVCOL_SPC_SMPTE170M},
    {AVCOL_SPC_SMPTE240M, AVCOL_SPC_SMPTE240M},
    {AVCOL_SPC_YCGCO, AVCOL_SPC_YCGCO},
    {AVCOL_SPC_BT2020_NCL, AVCOL_SPC_BT2020_NCL},
    {AVCOL_SPC_BT2020_CL, AVCOL_SPC_BT2020_CL},
};

const TMatrixRow *KnownMatrix(AVColorSpace matrix) {
  for (const TMatrixRow &row : kKnownMatrices)
    if (row.Matrix == matrix) return &row;
  return nullptr;
}

AVColorSpace CoefficientsOf(AVColorSpace matrix) {
  const TMatrixRow *row = KnownMatrix(matrix);
  return row ? row->Coefficients : matrix;
}

bool IsRgbFormat(AVPixelFormat format) {
  const AVPixFmtDescriptor *desc = ff.av_pix_fmt_desc_get(format);
  return desc && (desc->flags & AV_PIX_FMT_FLAG_RGB);
}

// The range the scaler takes a picture of this format to have.
AVColorRange ImpliedRange(AVPixelFormat format) {
  return IsFullRangeFormat(format) || IsRgbFormat(format) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
}

bool In25Family(AVRational rate) {
  if (rate.num <= 0 || rate.den <= 0) return false;
  const double fps = av_q2d(rate);
  return std::any_of(std::begin(kRates25Family), std::end(kRates25Family),
                     [fps](double r) { return std::fabs(fps / r - 1) <= kSameRate; });
}

}  // namespace

bool IsFullRangeFormat(AVPixelFormat format) {
  return std::find(std::begin(kFullRangeFormats), std::end(kFullRangeFormats), format) !=
         std::end(kFullRangeFormats);
}

bool IsHighDefinition(int width, int height) {
  return width >= kHighDefinitionWidth || height >= kHighDefinitionHeight;
}

bool IsHdrTransfer(AVColorTransferCharacteristic transfer) {
  return std::find(std::begin(kHdrTransfers), std::end(kHdrTransfers), transfer) !=
         std::end(kHdrTransfers);
}

TPictureColours SourceColours(const AVCodecParameters *source) {
  TPictureColours c{source->color_primaries, source->color_trc, source->color_space,
                    source->color_range};
  const auto format = static_cast<AVPixelFormat>(source->format);
  const bool hdr = IsHdrTransfer(c.Transfer);
  const bool jpeg = IsFullRangeFormat(format) || source->codec_id == AV_CODEC_ID_MJPEG;
  const TStandard &bySize =
      IsHighDefinition(source->width, source->height) && !jpeg ? kHighDefinition : kLines525;
  if (!KnownMatrix(c.Matrix))
    c.Matrix = IsRgbFormat(format) ? AVCOL_SPC_RGB : hdr ? AVCOL_SPC_BT2020_NCL : bySize.Matrix;
  if (c.Primaries == AVCOL_PRI_UNSPECIFIED)
    c.Primaries = hdr ? AVCOL_PRI_BT2020 : bySize.Primaries;
  if (c.Transfer == AVCOL_TRC_UNSPECIFIED) c.Transfer = AVCOL_TRC_BT709;
  if (c.Range == AVCOL_RANGE_UNSPECIFIED) c.Range = ImpliedRange(format);
  return c;
}

TPictureColours StandardColours(int width, int height, AVRational frameRate, bool fullRange) {
  // Full-range codecs (JPEG) are BT.601 at every size.
  const TStandard &s = IsHighDefinition(width, height) && !fullRange ? kHighDefinition
                       : In25Family(frameRate)                       ? kLines625
                                                                     : kLines525;
  return {s.Primaries, s.Transfer, s.Matrix, fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG};
}

bool DescribesColours(const AVCodecContext *encoder) {
  return encoder->colorspace != AVCOL_SPC_UNSPECIFIED;
}

TPictureColours EncoderColours(const AVCodecContext *encoder) {
  TPictureColours c{encoder->color_primaries, encoder->color_trc, encoder->colorspace,
                    encoder->color_range};
  if (c.Range == AVCOL_RANGE_UNSPECIFIED) c.Range = ImpliedRange(encoder->pix_fmt);
  if (c.Transfer == AVCOL_TRC_UNSPECIFIED) c.Transfer = AVCOL_TRC_BT709;
  return c;
}

void DescribeColours(AVCodecContext *encoder, const TPictureColours &colours) {
  if (encoder->color_primaries == AVCOL_PRI_UNSPECIFIED)
    encoder->color_primaries = colours.Primaries;
  if (encoder->color_trc == AVCOL_TRC_UNSPECIFIED) encoder->color_trc = colours.Transfer;
  if (encoder->colorspace == AVCOL_SPC_UNSPECIFIED) encoder->colorspace = colours.Matrix;
  if (encoder->color_range == AVCOL_RANGE_UNSPECIFIED) encoder->color_range = colours.Range;
}

bool NeedsColourConversion(const TPictureColours &from, AVPixelFormat fromFormat,
                           const TPictureColours &to, AVPixelFormat toFormat) {
  if (IsHdrTransfer(from.Transfer) && !IsHdrTransfer(to.Transfer)) return true;
  const AVColorSpace a = CoefficientsOf(from.Matrix), b = CoefficientsOf(to.Matrix);
  const bool scalerConverts = a == AVCOL_SPC_RGB && b == AVCOL_SPC_SMPTE170M;
  if (a != b && !scalerConverts) return true;
  // The scaler changes the range only as the two pixel formats imply: right
  // when both pictures are what their formats imply, or when neither the
  // ranges nor the formats' ranges differ.
  const AVColorRange fromImplied = ImpliedRange(fromFormat), toImplied = ImpliedRange(toFormat);
  const bool asFormatsImply = fromImplied == from.Range && toImplied == to.Range;
  const bool nothingToChange = from.Range == to.Range && fromImplied == toImplied;
  return !asFormatsImply && !nothingToChange;
}

}  // namespace velmora
