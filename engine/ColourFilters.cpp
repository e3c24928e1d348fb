#include "engine/ColourFilters.h"

#include <algorithm>
#include <cstdio>

#include "libav/FFmpegLoader.h"

namespace velmora {

namespace {

// Light of the standard range's white in an HDR picture (ITU-R BT.2408's
// reference white: 75 % of the HLG signal, where HDR cameras put it).
constexpr double kReferenceWhiteNits = 203;
constexpr double kDefaultPeakNits = 1000;
// The tone curve keeps light up to this share of white as it is and bends
// only what lies above it into what the standard range can show.
constexpr double kToneCurveKnee = 0.8;

// The zscale filter takes the library's codes of primaries, transfer and
// matrix; its ranges count from 0 (limited) where the library's from 1.
int RangeCode(AVColorRange range) { return range == AVCOL_RANGE_JPEG ? 1 : 0; }

std::string Text(const char *format, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

std::string ColourConversionFilters(const TPictureColours &from, const TPictureColours &to,
                                    int width, int height, AVPixelFormat format, double peakNits) {
  const char *formatName = ff.av_get_pix_fmt_name(format);
  if (!formatName) formatName = "yuv420p";
  if (!IsHdrTransfer(from.Transfer)) {
    // Only the matrix and the range change: the transfer and primaries are
    // held alike on both sides, so that none of them is converted.
    return Text(
        "zscale=w=%d:h=%d:tin=bt709:t=bt709:pin=bt709:p=bt709:min=%d:m=%d:rin=%d:r=%d,format=%s",
        width, height, from.Matrix, to.Matrix, RangeCode(from.Range), RangeCode(to.Range),
        formatName);
  }
  // To linear light with the reference white at 1, to the output's
  // primaries, the highlights above the knee bent under white, and back to
  // the output's transfer, matrix and range.
  const double peak = std::max(peakNits, kReferenceWhiteNits) / kReferenceWhiteNits;
  return Text(
      "zscale=w=%d:h=%d:tin=%d:min=%d:pin=%d:rin=%d:t=linear:npl=%g,format=gbrpf32le,"
      "zscale=p=%d,tonemap=mobius:param=%g:desat=0:peak=%.4f,"
      "zscale=t=%d:m=%d:r=%d,format=%s",
      width, height, from.Transfer, from.Matrix, from.Primaries, RangeCode(from.Range),
      kReferenceWhiteNits, to.Primaries, kToneCurveKnee, peak, to.Transfer, to.Matrix,
      RangeCode(to.Range), formatName);
}

bool NeedsColourConversion(const AVStream *source, const AVCodecContext *encoder) {
  if (!DescribesColours(encoder)) return false;
  const AVCodecParameters *in = source->codecpar;
  return NeedsColourConversion(SourceColours(in), static_cast<AVPixelFormat>(in->format),
                               EncoderColours(encoder), encoder->pix_fmt);
}

std::string ColourConversionFilters(const AVStream *source, const AVCodecContext *encoder,
                                    int width, int height) {
  return ColourConversionFilters(SourceColours(source->codecpar), EncoderColours(encoder), width,
                                 height, encoder->pix_fmt, HdrPeakNits(source));
}

double HdrPeakNits(const AVStream *stream) {
  std::size_t size = 0;
  const auto *light = reinterpret_cast<const AVContentLightMetadata *>(ff.av_stream_get_side_data(
      stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &size));
  if (light && size >= sizeof *light && light->MaxCLL > 0) return light->MaxCLL;
  const auto *display = reinterpret_cast<const AVMasteringDisplayMetadata *>(
      ff.av_stream_get_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size));
  if (display && size >= sizeof *display && display->has_luminance &&
      display->max_luminance.den > 0 && display->max_luminance.num > 0)
    return av_q2d(display->max_luminance);
  return kDefaultPeakNits;
}

}  // namespace velmora
