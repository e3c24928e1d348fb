/*
 * Measures a file's best video track and best audio track in one pass over its packets. Video
 * packets feed a TPictureSpan, which sums packet durations or spans time stamps. Audio packets go
 * to a TSoundCount, which decodes them and counts samples. ReadTrackLengths opens the file, picks
 * one stream of each kind, reads every packet, flushes the decoder, then asks each part for its
 * length. Opening and freeing the decoder both take the shared CodecLock.
 */
#include "media/TrackLengths.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "libav/FFmpegLoader.h"
#include "libav/LibraryPtr.h"
#include "media/UnicodeProtocol.h"

namespace velmora {

namespace {

constexpr AVRational kMicroseconds{1, 1000000};

// The pictures' length: the sum of the packets' durations when every
// packet tells one (program streams give a time stamp to some packets
// only), else the span of their time stamps.
struct TPictureSpan {
  int Stream = -1;
  // First and End start at the extremes so the first real start and end replace them. Next at
  // LLONG_MIN means no packet with a position has been seen yet.
  std::int64_t First = LLONG_MAX;
  std::int64_t End = LLONG_MIN;
  std::int64_t Next = LLONG_MIN;  // where a packet without a time stamp starts
  std::int64_t SumTicks = 0;
  bool AllTimed = true;
  bool Any = false;

  void Add(const AVPacket *packet, AVRational base) {
    Any = true;
    SumTicks += packet->duration;
    // One packet with a zero or unknown duration switches the whole track to the time-stamp span.
    AllTimed = AllTimed && packet->duration > 0;
    const std::int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    std::int64_t start = Next;
    // The presentation time is preferred, then the decode time. An unstamped packet starts where
    // the previous one ended; before any stamped packet it adds to SumTicks but not to the span.
    if (at != AV_NOPTS_VALUE) start = ff.av_rescale_q(at, base, kMicroseconds);
    if (start == LLONG_MIN) return;
    Next = start + ff.av_rescale_q(packet->duration, base, kMicroseconds);
    First = std::min(First, start);
    End = std::max(End, Next);
  }
  std::int64_t Length(AVRational base) const {
    if (!Any) return -1;
    // For example, with a 1/90000 base, 250 packets of 3600 ticks make 900000 ticks, which is
    // 10000000 microseconds.
    if (AllTimed) return ff.av_rescale_q(SumTicks, base, kMicroseconds);
    // Without durations on every packet, the length runs from the earliest start to the latest
    // end; it is -1 when no packet had a position.
    return End >= First ? End - First : -1;
  }
};

// The sound's length: its decoded samples, exact where the time stamps of
// sound split across packets are only near.
struct TSoundCount {
  int Stream = -1;
  CodecContextPtr Decoder;
  std::int64_t Samples = 0;
  int Rate = 0;

  bool Open(const AVStream *stream) {
    const AVCodec *codec = ff.avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return false;
    Decoder.reset(ff.avcodec_alloc_context3(codec));
    if (!Decoder || ff.avcodec_parameters_to_context(Decoder.get(), stream->codecpar) < 0)
      return false;
    std::lock_guard<std::mutex> guard(CodecLock());
    return ff.avcodec_open2(Decoder.get(), codec, nullptr) >= 0;
  }
  void Add(const AVPacket *packet, AVFrame *frame) {
    if (ff.avcodec_send_packet(Decoder.get(), packet) < 0) return;
    // One packet can yield several frames, and all of them are drained here; the frame is
    // unreferenced after each.
    while (ff.avcodec_receive_frame(Decoder.get(), frame) >= 0) {
      Samples += frame->nb_samples;
      // The sample rate is taken from the decoded frames, and the last nonzero one wins.
      if (frame->sample_rate > 0) Rate = frame->sample_rate;
      ff.av_frame_unref(frame);
    }
  }
  // For example, 441000 samples at 44100 Hz give 10000000 microseconds; with no decoded frame the
  // result is -1.
  std::int64_t Length() const { return Rate > 0 ? Samples * 1000000 / Rate : -1; }
  ~TSoundCount() {
    std::lock_guard<std::mutex> guard(CodecLock());
    Decoder.reset();
  }
};

}  // namespace

TTrackLengths ReadTrackLengths(const std::string &path) {
  TTrackLengths lengths;
  AVFormatContext *raw = nullptr;
  if (OpenInputUrl(&raw, UrlForFileName(path), nullptr, nullptr) < 0) return lengths;
  const InputContextPtr file(raw);
  if (ff.avformat_find_stream_info(file.get(), nullptr) < 0) return lengths;
  TPictureSpan video;
  TSoundCount audio;
  video.Stream = ff.av_find_best_stream(file.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  audio.Stream = ff.av_find_best_stream(file.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  // Audio whose decoder cannot be opened counts as no track, so AudioUs stays -1.
  if (audio.Stream >= 0 && !audio.Open(file->streams[audio.Stream])) audio.Stream = -1;
  const PacketPtr packet(ff.av_packet_alloc());
  const FramePtr frame(ff.av_frame_alloc());
  // If the packet or frame cannot be allocated, both lengths stay -1 even when the streams were
  // found.
  if (!packet || !frame) return lengths;
  while (ff.av_read_frame(file.get(), packet.get()) >= 0) {
    const PacketContentsGuard contents(packet.get());
    if (packet->stream_index == video.Stream)
      video.Add(packet.get(), file->streams[video.Stream]->time_base);
    else if (packet->stream_index == audio.Stream)
      audio.Add(packet.get(), frame.get());
  }
  if (audio.Stream >= 0) {
    // A null packet flushes the decoder, so frames it held back are counted too.
    audio.Add(nullptr, frame.get());
    lengths.AudioUs = audio.Length();
  }
  if (video.Stream >= 0) lengths.VideoUs = video.Length(file->streams[video.Stream]->time_base);
  return lengths;
}

}  // namespace velmora
