#pragma once
// What the merge needs to know of an opened source: its duration, the
// formats of its first video and audio streams and when it was recorded.
#include <cstdint>
#include <string>

#include "libav/DisplayTurn.h"

struct AVFormatContext;

namespace velmora {

// The high dynamic range a source's pictures are coded in, by their transfer.
enum class THdrKind { None, Hlg, Pq };

// "HLG", "PQ"; empty for None.
const char *HdrName(THdrKind kind);
// The kind of a stream's transfer (the library's AVColorTransferCharacteristic).
THdrKind HdrKindOf(int transfer);

struct TSourceMedia {
  std::int64_t DurationUs = 0;  // 0 when the container does not tell it
  bool HasVideo = false;
  bool HasAudio = false;
  int SampleRate = 0;
  int Channels = 0;
  // The first video stream's picture and its sample aspect as shown, that
  // is after its display turn (0: unknown).
  int Width = 0;
  int Height = 0;
  int SampleAspectNum = 0;
  int SampleAspectDen = 0;
  TDisplayTurn Turn;  // how a player turns the stored picture
  int FrameRateNum = 0;  // the first video stream's average frame rate (0: unknown)
  int FrameRateDen = 0;
  // Its pictures do not come at one rate: the average differs by more than
  // 1 % from the stream's base rate (the rate all its time stamps fit), and
  // not as a stream of fields at twice the picture rate does.
  bool VariableFrameRate = false;
  THdrKind Hdr = THdrKind::None;  // the first video stream's
  // The demuxer's names ("mov,mp4,m4a,3gp,3g2,mj2") and the codec names of
  // the first video and audio streams ("h264", "aac"; empty without one).
  std::string Container;
  std::string VideoCodec;
  std::string AudioCodec;
  std::int64_t BitRate = 0;  // the whole file's, bits per second (0: unknown)
  // Where the file's data ends by its index, when the index promises
  // pictures or sound beyond the end of the file (a copy cut short): the
  // latest time any stream's data reaches (-1: the data is all there, or
  // the file has no index to tell).
  std::int64_t DataEndsUs = -1;
  // The container's creation_time tag as the source has it
  // ("2024-05-01T10:00:00.000000Z"); empty without one, or when it is no date.
  std::string CreationTime;
};

struct TMergePlan;

// The input's duration in microseconds; 0 when the container does not tell it.
std::int64_t KnownDuration(const AVFormatContext *context);

// Whether the file's index already shows that it holds clearly less than it
// says (DataEndsUs well short of DurationUs).
bool SeemsCutShort(const TSourceMedia &media);

// The codec libraries must be loaded; a null context describes nothing.
TSourceMedia DescribeSource(const AVFormatContext *context);

// The final encode's option line that gives the output the recording time
// of the plan's first source ("metadata=creation_time=..."; whether the
// output keeps it is up to its container); empty when that source has none.
std::string RecordingTimeOptionLine(const TMergePlan &plan);

}  // namespace velmora
