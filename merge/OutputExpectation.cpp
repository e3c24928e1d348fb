#include "merge/OutputExpectation.h"

#include <algorithm>
#include <cstdio>

#include "libav/FFmpegHeaders.h"
#include "libav/FFmpegLoader.h"

namespace velmora {

namespace {

struct TDiscCodecs {
  int Target;
  const char *Video;
  const char *Audio;
};
constexpr TDiscCodecs kDiscCodecs[] = {
    {1, "mpeg1video", "mp2"}, {2, "mpeg2video", "mp2"}, {3, "mpeg2video", "ac3"}};

// Encoder names of the older library that today's library knows by another
// name, with the codec they write.
struct TOldEncoder {
  const char *Name;
  const char *Codec;
};
constexpr TOldEncoder kOldEncoders[] = {{"libfaac", "aac"}, {"libamr_nb", "amr_nb"}};

// The codec an encoder name writes ("" when the library does not know it).
std::string CodecOfEncoder(const std::string &name) {
  if (const AVCodec *encoder = ff.avcodec_find_encoder_by_name(name.c_str()))
    return ff.avcodec_get_name(encoder->id);
  for (const TOldEncoder &old : kOldEncoders)
    if (name == old.Name) return old.Codec;
  return {};
}

// The codec of the named encoder, or the container's default for the type.
std::string ChosenCodec(const std::string &encoder, const AVOutputFormat *format,
                        AVMediaType type) {
  if (!encoder.empty()) return CodecOfEncoder(encoder);
  if (!format) return {};
  const AVCodecID id = type == AVMEDIA_TYPE_VIDEO ? format->video_codec : format->audio_codec;
  return id == AV_CODEC_ID_NONE ? std::string() : ff.avcodec_get_name(id);
}

}  // namespace

TMergeExpectation ExpectedOutput(const TOutputOptions &final, const std::string &path,
                                 const std::vector<TSourceMedia> &sources) {
  TMergeExpectation expected;
  const auto any = [&](bool TSourceMedia::*member) {
    return std::any_of(sources.begin(), sources.end(),
                       [&](const TSourceMedia &s) { return s.*member; });
  };
  expected.video = !final.DisableVideo && any(&TSourceMedia::HasVideo);
  expected.audio = !final.DisableAudio && any(&TSourceMedia::HasAudio);
  for (const TSourceMedia &source : sources)
    expected.sourceDurationsUs.push_back(source.DurationUs);

  // A disc target brings its codecs; an encoder the record names wins over
  // the target's (the options after the target replace its choice).
  for (const TDiscCodecs &disc : kDiscCodecs) {
    if (final.Target != disc.Target) continue;
    expected.videoCodec = final.VideoCodec.empty() ? disc.Video : CodecOfEncoder(final.VideoCodec);
    expected.audioCodec = final.AudioCodec.empty() ? disc.Audio : CodecOfEncoder(final.AudioCodec);
    return expected;
  }
  const AVOutputFormat *format = ff.av_guess_format(
      final.FileFormat.empty() ? nullptr : final.FileFormat.c_str(), path.c_str(), nullptr);
  expected.videoCodec = ChosenCodec(final.VideoCodec, format, AVMEDIA_TYPE_VIDEO);
  expected.audioCodec = ChosenCodec(final.AudioCodec, format, AVMEDIA_TYPE_AUDIO);
  return expected;
}

}  // namespace velmora
