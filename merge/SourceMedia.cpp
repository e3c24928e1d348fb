#include "merge/SourceMedia.h"

#include <algorithm>
#include <cmath>

#include "engine/CustomFFmpeg.h"
#include "libav/DisplayTurn.h"
#include "libav/FFmpegHeaders.h"
#include "libav/FFmpegLoader.h"
#include "merge/MeasuredDuration.h"
#include "merge/MergePlan.h"

namespace velmora {

namespace {

// The container's recording time as its tag says it, when that is a date:
// the text goes into an option line, so a line break or another control
// character, or a word the library would read as a time ("now"), never
// passes.
std::string CreationTimeOf(const AVFormatContext *context) {
  const AVDictionaryEntry *tag = ff.av_dict_get(context->metadata, "creation_time", nullptr, 0);
  if (!tag || !tag->value) return {};
  const std::string text = tag->value;
  if (text.empty() || text[0] < '0' || text[0] > '9') return {};
  for (const char c : text)
    if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) return {};
  std::int64_t microseconds = 0;
  if (ff.av_parse_time(&microseconds, text.c_str(), 0) < 0) return {};
  return text;
}

// The average and the base rate differ by more than this share when the
// pictures come at varying intervals.
constexpr double kVariableRateShare = 0.01;

bool VariesInRate(const AVStream *stream) {
  const AVRational average = stream->avg_frame_rate, base = stream->r_frame_rate;
  if (average.num <= 0 || average.den <= 0 || base.num <= 0 || base.den <= 0) return false;
  const double ratio = av_q2d(base) / av_q2d(average);
  const auto near = [](double value, double to) {
    return std::fabs(value / to - 1) <= kVariableRateShare;
  };
  return !near(ratio, 1) && !near(ratio, 2);
}

// Where the data of a file cut short ends by its index: for each stream the
// time of its first picture or sound whose data lies beyond the file's end
// (the file's length for a stream whose data is all there), the latest of
// them; -1 when every indexed packet is inside the file. Reads only the
// index the container already holds.
std::int64_t IndexedDataEndUs(const AVFormatContext *context) {
  if (!context->pb) return -1;
  const std::int64_t size = ff.avio_size(context->pb);
  if (size <= 0) return -1;
  std::int64_t end = -1;
  bool cut = false;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    AVStream *stream = context->streams[i];
    const AVMediaType type = stream->codecpar->codec_type;
    if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
    const int entries = ff.avformat_index_get_entries_count(stream);
    // A stream whose data is all there reaches the file's end.
    std::int64_t reached = entries > 0 ? KnownDuration(context) : -1;
    for (int e = 0; e < entries; ++e) {
      const AVIndexEntry *entry = ff.avformat_index_get_entry(stream, e);
      if (!entry || entry->timestamp == AV_NOPTS_VALUE) continue;
      if (entry->pos + entry->size <= size) continue;
      cut = true;
      const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
      reached = ff.av_rescale_q(entry->timestamp - start, stream->time_base, {1, AV_TIME_BASE});
      break;
    }
    end = std::max(end, reached);
  }
  return cut ? std::max<std::int64_t>(end, 0) : -1;
}

struct THdrRow {
  AVColorTransferCharacteristic Transfer;
  THdrKind Kind;
  const char *Name;
};
constexpr THdrRow kHdrTransfers[] = {
    {AVCOL_TRC_ARIB_STD_B67, THdrKind::Hlg, "HLG"},
    {AVCOL_TRC_SMPTE2084, THdrKind::Pq, "PQ"},
};

}  // namespace

THdrKind HdrKindOf(int transfer) {
  for (const THdrRow &row : kHdrTransfers)
    if (row.Transfer == transfer) return row.Kind;
  return THdrKind::None;
}

const char *HdrName(THdrKind kind) {
  for (const THdrRow &row : kHdrTransfers)
    if (row.Kind == kind) return row.Name;
  return "";
}

bool SeemsCutShort(const TSourceMedia &media) {
  return media.DataEndsUs >= 0 && media.DurationUs > 0 &&
         media.DataEndsUs < media.DurationUs - TCustomFFmpeg::kShortReadUs;
}

std::int64_t KnownDuration(const AVFormatContext *context) {
  if (!context || context->duration == AV_NOPTS_VALUE || context->duration <= 0) return 0;
  return context->duration;
}

TSourceMedia DescribeSource(const AVFormatContext *context) {
  TSourceMedia media;
  if (!context) return media;
  media.DurationUs = KnownDuration(context);
  if (DurationIsGuessed(context)) {
    // Each source's part of a merge is exactly its duration long: a guess
    // would cut the source or leave a gap after it.
    if (const std::int64_t measured = MeasuredDuration(context); measured > 0)
      media.DurationUs = measured;
  }
  media.BitRate = context->bit_rate > 0 ? context->bit_rate : 0;
  media.CreationTime = CreationTimeOf(context);
  media.DataEndsUs = IndexedDataEndUs(context);
  if (context->iformat && context->iformat->name) media.Container = context->iformat->name;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream *stream = context->streams[i];
    const AVCodecParameters *codec = stream->codecpar;
    // A cover picture of a sound file is no video.
    const bool cover = stream->disposition & AV_DISPOSITION_ATTACHED_PIC;
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO && codec->width > 0 && !cover &&
        !media.HasVideo) {
      media.HasVideo = true;
      media.Turn = DisplayTurnOf(stream);
      media.FrameRateNum = stream->avg_frame_rate.num;
      media.FrameRateDen = stream->avg_frame_rate.den;
      media.VariableFrameRate = VariesInRate(stream);
      media.Hdr = HdrKindOf(codec->color_trc);
      media.VideoCodec = ff.avcodec_get_name(codec->codec_id);
      const AVRational aspect = ff.av_guess_sample_aspect_ratio(
          const_cast<AVFormatContext *>(context), context->streams[i], nullptr);
      const bool swap = media.Turn.SwapsSides();
      media.Width = swap ? codec->height : codec->width;
      media.Height = swap ? codec->width : codec->height;
      media.SampleAspectNum = swap ? aspect.den : aspect.num;
      media.SampleAspectDen = swap ? aspect.num : aspect.den;
    }
    if (codec->codec_type == AVMEDIA_TYPE_AUDIO && codec->ch_layout.nb_channels > 0 &&
        !media.HasAudio) {
      media.HasAudio = true;
      media.SampleRate = codec->sample_rate;
      media.Channels = codec->ch_layout.nb_channels;
      media.AudioCodec = ff.avcodec_get_name(codec->codec_id);
    }
  }
  return media;
}

std::string RecordingTimeOptionLine(const TMergePlan &plan) {
  if (plan.Sources.empty() || plan.Sources.front().Media.CreationTime.empty()) return {};
  return "metadata=creation_time=" + plan.Sources.front().Media.CreationTime;
}

}  // namespace velmora
