#include "media/TrackLengths.h"

#include <algorithm>
#include <climits>

#include "libav/FFmpegLoader.h"
#include "libav/LibraryPtr.h"
#include "media/UnicodeProtocol.h"

namespace velmora {

namespace {

constexpr AVRational kMicroseconds{1, 1000000};

// The span of one stream's packets.
struct TSpan {
  int Stream = -1;
  std::int64_t First = LLONG_MAX;
  std::int64_t End = LLONG_MIN;
  std::int64_t Next = LLONG_MIN;  // where a packet without a time stamp starts
  std::int64_t SumUs = 0;         // of the packets' durations, once made microseconds
  std::int64_t SumTicks = 0;      // the same in the stream's time base
  bool AllTimed = true;           // every packet told its duration
  bool Any = false;
  // Packets that all tell their durations add up exactly; the time stamps of
  // sound split across program stream packets are only near.
  std::int64_t Length() const {
    if (!Any) return -1;
    if (AllTimed) return SumUs;
    return End >= First ? End - First : -1;
  }
};

}  // namespace

TTrackLengths ReadTrackLengths(const std::string &path) {
  TTrackLengths lengths;
  AVFormatContext *raw = nullptr;
  if (OpenInputUrl(&raw, UrlForFileName(path), nullptr, nullptr) < 0) return lengths;
  const InputContextPtr file(raw);
  if (ff.avformat_find_stream_info(file.get(), nullptr) < 0) return lengths;
  TSpan video, audio;
  video.Stream = ff.av_find_best_stream(file.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  audio.Stream = ff.av_find_best_stream(file.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  const PacketPtr packet(ff.av_packet_alloc());
  if (!packet) return lengths;
  while (ff.av_read_frame(file.get(), packet.get()) >= 0) {
    const PacketContentsGuard contents(packet.get());
    for (TSpan *span : {&video, &audio}) {
      if (packet->stream_index != span->Stream) continue;
      // Program streams give a time stamp to some packets only: the others
      // follow the one before them.
      const std::int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      const AVRational base = file->streams[span->Stream]->time_base;
      const std::int64_t duration = ff.av_rescale_q(packet->duration, base, kMicroseconds);
      span->Any = true;
      span->SumTicks += packet->duration;
      span->SumUs = ff.av_rescale_q(span->SumTicks, base, kMicroseconds);
      span->AllTimed = span->AllTimed && packet->duration > 0;
      std::int64_t start = span->Next;
      if (at != AV_NOPTS_VALUE) start = ff.av_rescale_q(at, base, kMicroseconds);
      if (start == LLONG_MIN) continue;
      span->Next = start + duration;
      span->First = std::min(span->First, start);
      span->End = std::max(span->End, span->Next);
    }
  }
  lengths.VideoUs = video.Length();
  lengths.AudioUs = audio.Length();
  return lengths;
}

}  // namespace velmora
