/*
 * Opens one media file through the loaded codec library, reads its stream information, and fills a
 * TSmartFacts with its known duration and the parameters of at most one video and one audio
 * stream. ReadSmartFacts walks the streams in order, and ReadVideo and ReadSound copy the chosen
 * stream's codec parameters, turning names the library does not know into empty strings.
 */
#include "merge/SmartFacts.h"

#include <filesystem>

#include "libav/DisplayTurn.h"
#include "libav/FFmpegHeaders.h"
#include "libav/FFmpegLoader.h"
#include "media/UnicodeProtocol.h"
#include "merge/SourceMedia.h"

namespace velmora {

namespace {

// Null data or a size of zero or less gives an empty string, so a stream without extradata has an
// empty Setup.
std::string Bytes(const std::uint8_t *data, int size) {
  return data && size > 0 ? std::string(reinterpret_cast<const char *>(data), size) : std::string();
}

const char *OrEmpty(const char *text) { return text ? text : ""; }

void ReadVideo(AVFormatContext *context, const AVStream *stream, TSmartVideo &video) {
  const AVCodecParameters *p = stream->codecpar;
  video.Codec = ff.avcodec_get_name(p->codec_id);
  video.Profile = p->profile;
  video.Level = p->level;
  video.Width = p->width;
  video.Height = p->height;
  const AVRational aspect =
      ff.av_guess_sample_aspect_ratio(context, const_cast<AVStream *>(stream), nullptr);
  // An unset aspect is a square one.
  video.SampleAspectNum = aspect.num > 0 ? aspect.num : 1;
  // The denominator is kept only with a positive numerator: a guessed 0/1 becomes 1/1, not 0/1.
  video.SampleAspectDen = aspect.num > 0 ? aspect.den : 1;
  video.FrameRateNum = stream->avg_frame_rate.num;
  video.FrameRateDen = stream->avg_frame_rate.den;
  video.TimeBaseNum = stream->time_base.num;
  video.TimeBaseDen = stream->time_base.den;
  video.PixelFormat = OrEmpty(ff.av_get_pix_fmt_name(static_cast<AVPixelFormat>(p->format)));
  video.FieldOrder = p->field_order;
  video.Primaries = p->color_primaries;
  video.Transfer = p->color_trc;
  video.Space = p->color_space;
  video.Range = p->color_range;
  const TDisplayTurn turn = DisplayTurnOf(stream);
  // A mirrored turn of 90 gives 450 and an unmirrored one gives 90, so the two never compare equal
  // and only an upright, unmirrored stream gives 0.
  video.TurnDegrees = turn.Degrees + (turn.Mirrored ? 360 : 0);
  video.Setup = Bytes(p->extradata, p->extradata_size);
  video.BitRate = p->bit_rate;
}

void ReadSound(const AVStream *stream, TSmartSound &sound) {
  const AVCodecParameters *p = stream->codecpar;
  sound.Codec = ff.avcodec_get_name(p->codec_id);
  sound.SampleRate = p->sample_rate;
  sound.Channels = p->ch_layout.nb_channels;
  char layout[64] = "";
  ff.av_channel_layout_describe(&p->ch_layout, layout, sizeof layout);
  sound.Layout = layout;
  sound.SampleFormat = OrEmpty(ff.av_get_sample_fmt_name(static_cast<AVSampleFormat>(p->format)));
  sound.Setup = Bytes(p->extradata, p->extradata_size);
}

}  // namespace

bool ReadSmartFacts(const std::string &path, TSmartFacts &facts, std::string &error) {
  const std::string name = std::filesystem::path(path).filename().string();
  AVFormatContext *raw = nullptr;
  if (OpenInputUrl(&raw, path, nullptr, nullptr) < 0) {
    error = name + " cannot be opened";
    return false;
  }
  const InputContextPtr context(raw);
  if (ff.avformat_find_stream_info(context.get(), nullptr) < 0) {
    error = name + ": its streams cannot be read";
    return false;
  }
  // Facts are reset only once the file has opened and its streams were read, so a failure leaves
  // the caller's facts as they were.
  facts = {};
  facts.DurationUs = KnownDuration(context.get());
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream *stream = context->streams[i];
    const AVCodecParameters *p = stream->codecpar;
    const bool cover = stream->disposition & AV_DISPOSITION_ATTACHED_PIC;
    // Once a stream of a kind is taken, later ones of that kind are skipped; a cover picture, a
    // video stream of zero width or an audio stream without channels never counts.
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && p->width > 0 && !cover && !facts.HasVideo) {
      facts.HasVideo = true;
      ReadVideo(context.get(), stream, facts.Video);
    } else if (p->codec_type == AVMEDIA_TYPE_AUDIO && p->ch_layout.nb_channels > 0 &&
               !facts.HasAudio) {
      facts.HasAudio = true;
      ReadSound(stream, facts.Sound);
    }
  }
  return true;
}

}  // namespace velmora
