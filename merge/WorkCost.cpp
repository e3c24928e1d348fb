#include "merge/WorkCost.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "engine/CustomFFmpeg.h"

namespace velmora {

namespace {

// Processor time per media second of the final encode into each video
// codec (decoding the joined intermediates, encoding the output at the same
// picture size), relative to making an intermediate of a second of the
// source (decoding it, encoding MPEG-2 at a high rate with PCM sound); the
// names as the records give them, the first that a record's codec starts
// with counts. Measured on two 20-second 640x360 H.264 sources merged with
// one thread into each output type's default size; what matters is their
// ratio to the intermediates', not their exact value.
struct TCodecCost {
  const char *Codec;
  double Cost;
};
constexpr TCodecCost kCodecCosts[] = {
    {"libx264", 1.2},     {"h264", 1.2},      {"libx265", 5.0},     {"mpeg4", 0.65},
    {"libxvid", 0.7},     {"msmpeg4", 0.4},   {"wmv", 0.4},         {"flv", 0.5},
    {"h263", 0.35},       {"mpeg1video", 0.45}, {"mpeg2video", 0.55}, {"mjpeg", 0.8},
    {"libvpx", 2.5},      {"rv", 0.5},        {"dvvideo", 0.5},
};
// An output without pictures: only sound is decoded and encoded.
constexpr double kSoundOnlyCost = 0.05;
// A record that names no codec gets the container's own, costed as MPEG-4.
constexpr double kDefaultCost = 0.65;

}  // namespace

double EncodeCost(const TOutputOptions &record) {
  if (record.DisableVideo) return kSoundOnlyCost;
  const std::string &codec = record.VideoCodec;
  if (codec.empty() || codec == "copy") return kDefaultCost;
  for (const TCodecCost &entry : kCodecCosts)
    if (codec.rfind(entry.Codec, 0) == 0) return entry.Cost;
  return kDefaultCost;
}

int OnlineProcessors() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 1;
}

double BusyProcessors(int tasks, int codecThreads) {
  const int processors = OnlineProcessors();
  const int threads = codecThreads == TCustomFFmpeg::kLibraryThreads ? processors
                      : codecThreads > 0                             ? codecThreads
                                                                     : 1;
  return std::clamp(std::max(tasks, 1) * threads, 1, processors);
}

}  // namespace velmora
