/*
 * Makes the ffmpeg tool's arguments for generated sources that flash and beep at the moments
 * FlashMoments gives, and decodes a file to find where those flashes and beeps begin.
 * FindFlashesAndBeeps opens the file and sets up a TDecoder for the video stream if there is one,
 * and always for the audio stream. It sends each packet to the decoder whose stream it belongs to,
 * and Drain passes every decoded frame, with its time, to TOnsets. TOnsets notes rising edges of
 * brightness and loudness. When a frame has no time stamp, the time comes from the TDecoder's
 * Next, which is moved forward after each frame.
 */
#include "FlashAndBeep.h"

#include <cmath>
#include <cstdio>

#include "libav/FFmpegLoader.h"
#include "libav/LibraryPtr.h"
#include "media/UnicodeProtocol.h"

namespace velmora::test {

namespace {

constexpr double kFlashLength = 0.12;  // three pictures at 25 per second
constexpr double kBeepLength = 0.12;
// Compared with the size of the first channel's sample. The generated tone peaks at 0.8, so only
// the gated windows count as loud.
constexpr double kLoud = 0.2;          // of full scale
constexpr double kQuietBefore = 0.05;  // seconds of quiet before a beep counts
// Compared with the average of the first plane's bytes. That is 8-bit luma, where a full-frame
// white box lands far above 128 and black far below.
constexpr int kBright = 128;           // average luma of a flash

// Three decimals, for example 0.2 gives "0.200", so the filter expressions read the same on every
// platform.
std::string Seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// Reads one byte per pixel of plane 0 and steps rows by linesize rather than width, so padding at
// row ends is never counted.
double AverageLuma(const AVFrame *frame) {
  double sum = 0;
  for (int y = 0; y < frame->height; ++y)
    for (int x = 0; x < frame->width; ++x) sum += frame->data[0][y * frame->linesize[0] + x];
  return sum / (static_cast<double>(frame->width) * frame->height);
}

struct TDecoder {
  // Stays -1 when the file has no stream of the type.
  int Stream = -1;
  AVRational TimeBase{1, 1};
  CodecContextPtr Codec;
  // Set only for video; audio advances Next by each frame's sample count instead.
  double FrameLength = 0;  // of a picture, in seconds
  double Next = 0;         // where a frame without a time stamp starts
};

// Returns false when the stream, its decoder, the context or the opening fails. The codec is
// checked before its context is filled or opened.
bool OpenDecoder(AVFormatContext *file, AVMediaType type, TDecoder &decoder) {
  decoder.Stream = ff.av_find_best_stream(file, type, -1, -1, nullptr, 0);
  if (decoder.Stream < 0) return false;
  const AVStream *stream = file->streams[decoder.Stream];
  decoder.TimeBase = stream->time_base;
  const AVCodec *codec = ff.avcodec_find_decoder(stream->codecpar->codec_id);
  decoder.Codec.reset(ff.avcodec_alloc_context3(codec));
  return codec && decoder.Codec &&
         ff.avcodec_parameters_to_context(decoder.Codec.get(), stream->codecpar) >= 0 &&
         ff.avcodec_open2(decoder.Codec.get(), codec, nullptr) >= 0;
}

// Follows the decoded pictures and sound and notes where flashes and beeps start.
class TOnsets {
 public:
  explicit TOnsets(TFlashesAndBeeps &found) : found_(found) {}
  // Records only a dark-to-bright change. For example, averages 0, 200, 200, 0 and 200 give
  // flashes at the second and the fifth picture.
  void Picture(const AVFrame *frame, double time) {
    const bool bright = AverageLuma(frame) >= kBright;
    if (bright && !bright_) found_.Flashes.push_back(time);
    bright_ = bright;
  }
  // Each sample's time is the frame's time plus i divided by the sample rate. Because a 1 kHz tone
  // is loud several times per millisecond, samples inside one beep are never 50 ms apart, and only
  // the first loud sample after a silence counts as an onset.
  void Sound(const AVFrame *frame, double time) {
    for (int i = 0; i < frame->nb_samples; ++i) {
      const double t = time + static_cast<double>(i) / frame->sample_rate;
      if (std::fabs(FirstChannelSample(frame, i)) < kLoud) continue;
      if (t - lastLoud_ >= kQuietBefore) found_.Beeps.push_back(t);
      lastLoud_ = t;
    }
  }

 private:
  TFlashesAndBeeps &found_;
  bool bright_ = false;
  // Far in the past, so the very first loud sample always starts a beep.
  double lastLoud_ = -1e9;
};

// Takes frames until the decoder needs input or is finished. Any other error is counted once and
// ends this drain.
void Drain(TDecoder &decoder, AVFrame *frame, TOnsets &onsets, bool video, int &errors) {
  for (;;) {
    const int received = ff.avcodec_receive_frame(decoder.Codec.get(), frame);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
    if (received < 0) {
      ++errors;
      return;
    }
    // A frame without a time stamp follows the one before it.
    const std::int64_t pts = frame->best_effort_timestamp;
    const double time = pts != AV_NOPTS_VALUE ? pts * av_q2d(decoder.TimeBase) : decoder.Next;
    if (video) {
      onsets.Picture(frame, time);
      // A frame without a time stamp then starts one picture after this one.
      decoder.Next = time + decoder.FrameLength;
    } else {
      onsets.Sound(frame, time);
      decoder.Next = time + static_cast<double>(frame->nb_samples) / frame->sample_rate;
    }
    // Frees the frame's buffers so the same frame can receive the next one.
    ff.av_frame_unref(frame);
  }
}

// "between(t,a,b)+..." over the moments, each `length` long.
std::string During(double seconds, double length) {
  // For example, seconds 3 and length 0.12 give "between(t,0.200,0.320)+between(t,2.600,2.720)".
  // That sum is 1 inside a window and 0 outside it.
  std::string terms;
  for (double at : FlashMoments(seconds))
    terms += std::string(terms.empty() ? "" : "+") + "between(t," + Seconds(at) + "," +
             Seconds(at + length) + ")";
  return terms;
}

std::vector<std::string> BeepInput(double seconds, int sampleRate, int channels) {
  const std::string tone = "0.8*sin(2*PI*1000*t)*(" + During(seconds, kBeepLength) + ")";
  std::string expression = tone;
  // aevalsrc takes one expression per channel, separated by '|', so every channel plays the same
  // gated tone.
  for (int c = 1; c < channels; ++c) expression += "|" + tone;
  return {
      "-f", "lavfi", "-i",
      "aevalsrc='" + expression + "':s=" + std::to_string(sampleRate) + ":d=" + Seconds(seconds)};
}

}  // namespace

// Interleaved formats step by the channel count through plane 0, while planar formats index plane
// 0 directly. Any other format reads as 0, which is never loud.
double FirstChannelSample(const AVFrame *frame, int i) {
  const int channels = frame->ch_layout.nb_channels;
  const std::uint8_t *data = frame->data[0];
  switch (frame->format) {
    case AV_SAMPLE_FMT_S16:
      return reinterpret_cast<const std::int16_t *>(data)[i * channels] / 32768.0;
    case AV_SAMPLE_FMT_S16P:
      return reinterpret_cast<const std::int16_t *>(data)[i] / 32768.0;
    case AV_SAMPLE_FMT_S32:
      return reinterpret_cast<const std::int32_t *>(data)[i * channels] / 2147483648.0;
    case AV_SAMPLE_FMT_S32P:
      return reinterpret_cast<const std::int32_t *>(data)[i] / 2147483648.0;
    case AV_SAMPLE_FMT_FLT:
      return reinterpret_cast<const float *>(data)[i * channels];
    case AV_SAMPLE_FMT_FLTP:
      return reinterpret_cast<const float *>(data)[i];
    case AV_SAMPLE_FMT_DBL:
      return reinterpret_cast<const double *>(data)[i * channels];
    case AV_SAMPLE_FMT_DBLP:
      return reinterpret_cast<const double *>(data)[i];
    case AV_SAMPLE_FMT_U8:
      // Unsigned 8-bit samples are centred on 128, so 128 reads as silence.
      return (data[i * channels] - 128) / 128.0;
    case AV_SAMPLE_FMT_U8P:
      return (data[i] - 128) / 128.0;
    default:
      return 0;
  }
}

// Two moments: 0.2 s in and 0.4 s before the end. For example, 3 seconds gives 0.2 and 2.6.
std::vector<double> FlashMoments(double seconds) { return {0.2, seconds - 0.4}; }

std::vector<std::string> BeepArgs(double seconds, int sampleRate, int channels,
                                  const std::vector<std::string> &codecs) {
  std::vector<std::string> args = BeepInput(seconds, sampleRate, channels);
  args.insert(args.end(), codecs.begin(), codecs.end());
  return args;
}

std::vector<std::string> FlashAndBeepArgs(double seconds, const std::string &size, int rate,
                                          int sampleRate, int channels,
                                          const std::vector<std::string> &codecs) {
  std::vector<std::string> args = {
      "-f", "lavfi", "-i",
      "color=c=black:s=" + size + ":r=" + std::to_string(rate) + ":d=" + Seconds(seconds) +
          ",drawbox=c=white:t=fill:enable='" + During(seconds, kFlashLength - 0.001) + "'"};
  const std::vector<std::string> sound = BeepInput(seconds, sampleRate, channels);
  args.insert(args.end(), sound.begin(), sound.end());
  args.insert(args.end(), codecs.begin(), codecs.end());
  return args;
}

TFlashesAndBeeps FindFlashesAndBeeps(const std::string &path) {
  TFlashesAndBeeps found;
  AVFormatContext *raw = nullptr;
  if (OpenInputUrl(&raw, UrlForFileName(path), nullptr, nullptr) < 0) return found;
  const InputContextPtr file(raw);
  if (ff.avformat_find_stream_info(file.get(), nullptr) < 0) return found;
  TDecoder video, audio;
  std::vector<TDecoder *> decoders;
  // A file without video is still measured for beeps. A video stream that exists but cannot be
  // decoded ends the search, and Opened stays false.
  if (ff.av_find_best_stream(file.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) >= 0) {
    if (!OpenDecoder(file.get(), AVMEDIA_TYPE_VIDEO, video)) return found;
    const AVRational rate = file->streams[video.Stream]->avg_frame_rate;
    found.FrameRate = rate.num > 0 ? av_q2d(rate) : 0;
    // Without a known frame rate, FrameRate reports 0 and pictures are taken as 0.04 s long.
    video.FrameLength = found.FrameRate > 0 ? 1 / found.FrameRate : 0.04;
    decoders.push_back(&video);
  }
  if (!OpenDecoder(file.get(), AVMEDIA_TYPE_AUDIO, audio)) return found;
  decoders.push_back(&audio);
  // Set only once every decoder wanted is open, so a false value means nothing was decoded.
  found.Opened = true;
  TOnsets onsets(found);
  const PacketPtr packet(ff.av_packet_alloc());
  const FramePtr frame(ff.av_frame_alloc());
  while (ff.av_read_frame(file.get(), packet.get()) >= 0) {
    for (TDecoder *decoder : decoders) {
      if (packet->stream_index != decoder->Stream) continue;
      // A refused packet is counted and its frames are skipped; decoding goes on with the next
      // packet.
      if (ff.avcodec_send_packet(decoder->Codec.get(), packet.get()) < 0)
        ++found.DecodeErrors;
      else
        Drain(*decoder, frame.get(), onsets, decoder == &video, found.DecodeErrors);
    }
    ff.av_packet_unref(packet.get());
  }
  for (TDecoder *decoder : decoders) {
    // A null packet makes the decoder release the frames it still holds, which Drain then collects
    // until the end.
    ff.avcodec_send_packet(decoder->Codec.get(), nullptr);
    Drain(*decoder, frame.get(), onsets, decoder == &video, found.DecodeErrors);
  }
  return found;
}

}  // namespace velmora::test
