/*
 * Remuxes an encoded file into a new QuickTime file, one output stream per input stream, and gives
 * each video stream the supplied decoder setup as its extradata while every packet passes through
 * unchanged. The input is opened and probed first. Output streams are then built from copied
 * parameters. Only after that is the file opened for writing, the header written (with the video
 * track's timescale when one is known), the packets read, rescaled and interleaved, and the
 * trailer written. The owning pointer types and TOutputFile free everything on each early return,
 * so every failure only fills `why` through Fail and returns false.
 */
#include "merge/VideoSetupCopy.h"

#include <cstring>
#include <vector>

#include "libav/FFmpegHeaders.h"
#include "libav/FFmpegLoader.h"
#include "libav/LibraryPtr.h"
#include "libav/LibraryTexts.h"
#include "media/UnicodeProtocol.h"

namespace velmora {

namespace {

// A muxer with its file, closed and freed however the copy ends.
struct TOutputFile {
  // Declared as the only member so the destructor body closes the write handle first, and the
  // context pointer then frees the context itself.
  FormatContextPtr Context;
  ~TOutputFile() {
    // pb is set only once OpenUrlIO succeeds, so a failure before that point closes nothing.
    if (Context && Context->pb) CloseUrlIO(&Context->pb);
  }
};

// The buffer is zeroed and padded past its end, as the libraries require of extradata. The old
// extradata is freed only after allocation succeeds, so a failed allocation leaves the copied
// parameters intact. An empty setup gives extradata of size zero.
bool SetSetup(AVCodecParameters *parameters, const std::string &setup) {
  auto *data = static_cast<std::uint8_t *>(ff.av_mallocz(setup.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!data) return false;
  std::memcpy(data, setup.data(), setup.size());
  ff.av_freep(&parameters->extradata);
  parameters->extradata = data;
  parameters->extradata_size = static_cast<int>(setup.size());
  return true;
}

// Always returns false so that callers can `return Fail(...)` directly; the library's text for the
// error code follows the caller's phrase.
bool Fail(std::string &why, const std::string &what, int code) {
  why = what + ": " + ErrorCodeText(code);
  return false;
}

}  // namespace

bool CopyWithVideoSetup(const std::string &from, const std::string &to, const std::string &setup,
                        std::string &why) {
  AVFormatContext *raw = nullptr;
  // raw is owned by `input` only once the open has succeeded.
  if (const int code = OpenInputUrl(&raw, from, nullptr, nullptr); code < 0)
    return Fail(why, from + " cannot be opened", code);
  const InputContextPtr input(raw);
  // The muxer wants each stream's parameters whole (a sound stream's frame
  // size among them), as the demuxer learns them by reading.
  if (const int code = ff.avformat_find_stream_info(input.get(), nullptr); code < 0)
    return Fail(why, from + "'s streams cannot be read", code);
  TOutputFile output;
  AVFormatContext *made = nullptr;
  // The container is named explicitly, so the extension of `to` does not pick the muxer.
  if (const int code = ff.avformat_alloc_output_context2(&made, nullptr, "mov", to.c_str()); code < 0)
    return Fail(why, to + " cannot be set up", code);
  output.Context.reset(made);
  int videoTimescale = 0;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream *in = input->streams[i];
    AVStream *out = ff.avformat_new_stream(made, nullptr);
    if (!out) return Fail(why, to + " cannot be set up", AVERROR(ENOMEM));
    if (const int code = ff.avcodec_parameters_copy(out->codecpar, in->codecpar); code < 0)
      return Fail(why, to + " cannot be set up", code);
    // A zero tag lets the muxer choose the tag that suits the QuickTime container, instead of
    // carrying over the source container's tag.
    out->codecpar->codec_tag = 0;
    out->time_base = in->time_base;
    if (in->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    if (!SetSetup(out->codecpar, setup)) return Fail(why, to + " cannot be set up", AVERROR(ENOMEM));
    // Only a time base of the form 1/den gives a timescale: 1/12800 gives 12800, while 1001/30000
    // leaves it at 0. With several such video streams, the last one wins.
    if (in->time_base.num == 1) videoTimescale = in->time_base.den;
  }
  if (const int code = OpenUrlIO(&made->pb, to, AVIO_FLAG_WRITE, nullptr, nullptr); code < 0)
    return Fail(why, to + " cannot be written", code);
  DictionaryPtr options;
  if (videoTimescale > 0) {
    AVDictionary *dictionary = nullptr;
    ff.av_dict_set_int(&dictionary, "video_track_timescale", videoTimescale, 0);
    options.reset(dictionary);
  }
  // write_header takes the dictionary by address and puts back the entries it did not use.
  // Releasing and then resetting keeps those leftovers owned and freed; with no options, pending
  // is null.
  AVDictionary *pending = options.release();
  const int header = ff.avformat_write_header(made, &pending);
  options.reset(pending);
  if (header < 0) return Fail(why, to + ": its header cannot be written", header);
  const PacketPtr packet(ff.av_packet_alloc());
  if (!packet) return Fail(why, to + " cannot be written", AVERROR(ENOMEM));
  for (;;) {
    const int read = ff.av_read_frame(input.get(), packet.get());
    if (read == AVERROR_EOF) break;
    if (read < 0) return Fail(why, from + " cannot be read", read);
    const PacketContentsGuard held(packet.get());
    const int index = packet->stream_index;
    // The header may have changed each output time base, so every packet is rescaled, for example
    // from 1/90000 to 1/12800. Input and output indexes match because the streams were created one
    // for one, in order.
    ff.av_packet_rescale_ts(packet.get(), input->streams[index]->time_base,
                            made->streams[index]->time_base);
    if (const int code = ff.av_interleaved_write_frame(made, packet.get()); code < 0)
      return Fail(why, to + ": a packet cannot be written", code);
  }
  if (const int code = ff.av_write_trailer(made); code < 0)
    return Fail(why, to + ": its index cannot be written", code);
  return true;
}

}  // namespace velmora
