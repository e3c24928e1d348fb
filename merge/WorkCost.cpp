#include "merge/WorkCost.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "engine/CustomFFmpeg.h"

namespace velmora {

namespace {

// Processor time per media second of an encode into each video codec,
// relative to an intermediate (MPEG-2 at a high rate, from the source); the
// names as the records give them, the first that a record's codec starts
// with counts. Measured on merges of 640x360 sources at each output type's
// default size; what matters is their ratio to the intermediates', not
// their exact value.
struct TCodecCost {
  const char *Codec;
  double Cost;
};
constexpr TCodecCost kCodecCosts[] = {
    {"libx264", 3.0},    {"h264", 3.0},      {"libx265", 12.0}, {"mpeg4", 0.8},
    {"libxvid", 0.9},    {"msmpeg4", 0.8},   {"wmv", 0.9},      {"flv", 0.7},
    {"h263", 0.7},       {"mpeg1video", 0.8}, {"mpeg2video", 0.9}, {"mjpeg", 1.2},
    {"libvpx", 6.0},     {"rv", 1.0},        {"dvvideo", 1.0},
};
// An output without pictures: only sound is decoded and encoded.
constexpr double kSoundOnlyCost = 0.05;
// A record that names no codec gets the container's own, costed as MPEG-4.
constexpr double kDefaultCost = 1.0;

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
