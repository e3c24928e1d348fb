#pragma once
// What the smart road compares between sources: the parameters of the first
// video stream and of the first audio stream that decide whether one
// source's packets can follow another's in one stream of the output.
#include <cstdint>
#include <string>

namespace velmora {

struct TSmartVideo {
  std::string Codec;  // the library's codec name ("h264")
  int Profile = -99;  // the library's profile and level numbers (-99: unknown)
  int Level = -99;
  int Width = 0, Height = 0;  // as stored, before any display turn
  int SampleAspectNum = 0, SampleAspectDen = 1;
  int FrameRateNum = 0, FrameRateDen = 1;
  int TimeBaseNum = 0, TimeBaseDen = 1;  // the stream's time base
  std::string PixelFormat;               // "yuv420p"
  int FieldOrder = 0;                    // the library's AVFieldOrder
  int Primaries = 2, Transfer = 2, Space = 2, Range = 0;  // unspecified
  int TurnDegrees = 0;  // the display turn, mirrored turns as 360 + degrees
  std::string Setup;    // the decoder setup (extradata) bytes
  std::int64_t BitRate = 0;
};

struct TSmartSound {
  std::string Codec;
  int SampleRate = 0;
  int Channels = 0;
  std::string Layout;        // "stereo"
  std::string SampleFormat;  // "fltp"
  std::string Setup;
};

struct TSmartFacts {
  bool HasVideo = false;
  bool HasAudio = false;
  TSmartVideo Video;
  TSmartSound Sound;
  std::int64_t DurationUs = 0;
};

// The facts of the file at `path`; false with the reason in `error` when it
// cannot be opened. The codec libraries must be loaded.
bool ReadSmartFacts(const std::string &path, TSmartFacts &facts, std::string &error);

}  // namespace velmora
