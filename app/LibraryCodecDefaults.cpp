// The encoders the loaded codec libraries pick for a container.
#include "app/OutputSummary.h"
#include "libav/FFmpegLoader.h"

namespace velmora {

namespace {

// An unset codec gives an empty name. A codec with no encoder in the loaded libraries still gives
// the library's name for that codec.
std::string EncoderName(AVCodecID id) {
  if (id == AV_CODEC_ID_NONE) return "";
  const AVCodec *encoder = ff.avcodec_find_encoder(id);
  return encoder ? encoder->name : ff.avcodec_get_name(id);
}

}  // namespace

TContainerCodecs LibraryDefaultCodecs(const std::string &format, const std::string &extension) {
  const TFFmpegLoader &loader = TFFmpegLoader::Instance();
  // Both libraries must be loaded before their functions are called; otherwise no defaults are
  // given.
  if (!loader.LibraryLoaded(TLibraryKind::lkAVFormat) ||
      !loader.LibraryLoaded(TLibraryKind::lkAVCodec))
    return {};
  // The container is guessed from a file name built from the extension, so ".mp4" is looked up as
  // "output.mp4" when no format name is given.
  const std::string name = "output" + extension;
  const AVOutputFormat *container =
      ff.av_guess_format(format.empty() ? nullptr : format.c_str(), name.c_str(), nullptr);
  if (!container) return {};
  return {EncoderName(container->video_codec), EncoderName(container->audio_codec)};
}

}  // namespace velmora
