/*
 * Places a source picture inside a fixed output frame. It compares display aspects, shrinks one
 * dimension to an even size, and splits the remainder into two equal black bands.
 */
#include "merge/PictureFit.h"

#include <cmath>

namespace velmora {

namespace {

// The largest even number not above `value` that leaves `whole - it`
// divisible by four, so the two bands around it are even too.
int InnerSize(double value, int whole) {
  int size = static_cast<int>(std::lround(value));
  size -= size % 2;
  // Stepping down 2 more when the leftover is not a multiple of four keeps both bands even: for
  // 406 in 576, 576 − 406 = 170, so the size becomes 404 and each band 86.
  if ((whole - size) % 4 != 0) size -= 2;
  return size < 2 ? 2 : size;
}

}  // namespace

TPictureFit FitPicture(int sourceWidth, int sourceHeight, int sampleAspectNum,
                       int sampleAspectDen, int frameWidth, int frameHeight, double frameAspect) {
  TPictureFit fit{frameWidth, frameHeight};
  if (sourceWidth <= 0 || sourceHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) return fit;
  const double sampleAspect = sampleAspectNum > 0 && sampleAspectDen > 0
                                  ? static_cast<double>(sampleAspectNum) / sampleAspectDen
                                  : 1.0;
  const double source = sourceWidth * sampleAspect / sourceHeight;
  const double frame = frameAspect > 0 ? frameAspect : static_cast<double>(frameWidth) / frameHeight;
  if (std::fabs(source / frame - 1.0) <= 0.01) return fit;
  // For example, 1920*1080 square pixels into 720*576 with frameAspect 0: source 1.778 is greater
  // than frame 1.25, so the height is 576·1.25/1.778 = 405, which becomes 404. The bands are 86
  // each and the width stays 720.
  if (source > frame) {
    fit.Height = InnerSize(frameHeight * frame / source, frameHeight);
    fit.PadTop = fit.PadBottom = (frameHeight - fit.Height) / 2;
  } else {
    fit.Width = InnerSize(frameWidth * source / frame, frameWidth);
    fit.PadLeft = fit.PadRight = (frameWidth - fit.Width) / 2;
  }
  return fit;
}

}  // namespace velmora
