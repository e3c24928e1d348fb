#pragma once
// The settings of a merge's final encode, as the texts that become engine
// option values; an empty text is "not set". The output presets and the
// advanced options write them, the encode settings read them.
#include <string>

namespace velmora {

struct TOutputSettings {
  std::string VideoCodec;
  std::string VideoTag;
  std::string AudioCodec;       // or "AUTO"
  int AudioBitRate = -1;        // bit/s; -1 not set, -1000 and -2000 automatic
  std::string AudioSampleRate;  // Hz, or "AUTO"
  std::string AudioChannels;
  std::string AudioVolume;  // "256": unchanged
  int VideoBitRate = -1;    // bit/s; -1 not set, -1000 none chosen
  std::string FrameSize;    // width "*" height
  std::string FrameRate;
  std::string AspectRatio;
  std::string VideoFilters;
  std::string TargetType;  // "vcd", "svcd", "dvd"
  std::string TvNorm;      // "PAL", "NTSC"
  std::string OutputFormat;
  bool AudioOnly = false;

  bool operator==(const TOutputSettings &) const = default;
};

}  // namespace velmora
