/*
 * Measures a file's length by opening it again from the context's URL and format and reading every
 * packet without decoding. Each counted audio or video stream keeps a span from its earliest stamp
 * to its latest stamp plus duration, and the longest span is returned. A failure to reopen the
 * file or to read its stream information gives 0.
 */
#include "merge/MeasuredDuration.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include "libav/FFmpegException.h"
#include "libav/FFmpegHeaders.h"
#include "libav/FFmpegLoader.h"
#include "libav/LibraryPtr.h"
#include "media/UnicodeProtocol.h"

namespace velmora {

namespace {

// What one stream's packets cover: from the earliest time stamp to the
// latest end, and the sum of their durations for packets without a time.
struct TStreamSpan {
  std::int64_t first = LLONG_MAX;
  std::int64_t end = LLONG_MIN;
  std::int64_t summed = 0;
  // When no packet had a stamp, end stays below first and the summed durations are used instead.
  // Example: packets stamped 0, 1 s and 2 s, each 1 s long, span 0 to 3 s and give 3 s.
  std::int64_t Length() const { return end > first ? end - first : summed; }
};

std::int64_t Microseconds(std::int64_t value, AVRational timeBase) {
  return ff.av_rescale_q(value, timeBase, AVRational{1, AV_TIME_BASE});
}

bool Counts(const AVStream *stream) {
  const AVMediaType type = stream->codecpar->codec_type;
  if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) return false;  // a cover picture
  return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
}

}  // namespace

bool DurationIsGuessed(const AVFormatContext *context) {
  // A null context counts as not guessed.
  return context && (context->duration == AV_NOPTS_VALUE || context->duration <= 0 ||
                     context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE);
}

std::int64_t MeasuredDuration(const AVFormatContext *context) {
  if (!context || !context->url) return 0;
  AVFormatContext *raw = nullptr;
  try {
    if (OpenInputUrl(&raw, context->url, context->iformat, nullptr) < 0) return 0;
  } catch (const FFmpegException &) {
    return 0;  // the name is refused; the container's figure stands
  }
  const InputContextPtr file(raw);
  {
    // The stream information gives packets of raw streams their durations.
    std::lock_guard<std::mutex> guard(CodecLock());
    if (ff.avformat_find_stream_info(file.get(), nullptr) < 0) return 0;
  }
  const PacketPtr packet(ff.av_packet_alloc());
  if (!packet) return 0;
  std::vector<TStreamSpan> spans;
  while (ff.av_read_frame(file.get(), packet.get()) >= 0) {
    const PacketContentsGuard contents(packet.get());
    const auto index = static_cast<std::size_t>(packet->stream_index);
    if (index >= file->nb_streams || !Counts(file->streams[index])) continue;
    // Spans grow on demand so they stay indexed by stream number; a stream that never counts keeps
    // an empty span of length 0.
    if (spans.size() <= index) spans.resize(index + 1);
    const AVRational timeBase = file->streams[index]->time_base;
    TStreamSpan &span = spans[index];
    const std::int64_t duration =
        Microseconds(std::max<std::int64_t>(packet->duration, 0), timeBase);
    span.summed += duration;
    // The presentation stamp is preferred and the decoding stamp stands in when it is missing; a
    // packet with neither adds only to the sum.
    const std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (stamp == AV_NOPTS_VALUE) continue;
    const std::int64_t start = Microseconds(stamp, timeBase);
    span.first = std::min(span.first, start);
    span.end = std::max(span.end, start + duration);
  }
  std::int64_t longest = 0;
  for (const TStreamSpan &span : spans) longest = std::max(longest, span.Length());
  return longest;
}

}  // namespace velmora
