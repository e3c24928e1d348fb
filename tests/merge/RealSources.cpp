/*
 * Builds test clips and measures merged outputs. SourceArgs turns a TRealSource into generator
 * arguments: a grey picture with white bars along its top and left edges, a full white box at each
 * flash moment, and beeps from BeepArgs. MakeRealSource makes each clip once through SharedMedia
 * and, when it is turned or damaged, derives a marked copy from it. MeasureMerge decodes the best
 * video and audio streams of an output and feeds every frame to TMeasurer, which matches flash and
 * beep onsets to the moments expected on the joined time line and records where each track starts
 * and ends. LargestSyncError then compares those flash and beep times.
 */
#include "RealSources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "FlashAndBeep.h"
#include "libav/FFmpegLoader.h"
#include "libav/LibraryPtr.h"
#include "media/UnicodeProtocol.h"
#include "support/TestSupport.h"

namespace velmora::test {

namespace {

namespace fs = std::filesystem;

// between() in the filter includes both ends, so FlashTimes ends each window 1 ms early and a
// picture at exactly at+0.12 stays dark.
constexpr double kFlashLength = 0.12;
constexpr int kBrightCentre = 128;  // average luma of the centre in a flash
constexpr int kContent = 40;        // luma above the black of bands
constexpr double kLoud = 0.2;
constexpr double kQuietBefore = 0.05;
constexpr double kMatchWindow = 0.3;  // seconds around an expected moment

// Three decimals for filter expressions, e.g. 1.5 gives "1.500".
std::string Seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string FlashTimes(double seconds) {
  std::string terms;
  for (double at : FlashMoments(seconds))
    terms += std::string(terms.empty() ? "" : "+") + "between(t," + Seconds(at) + "," +
             Seconds(at + kFlashLength - 0.001) + ")";
  return terms;
}

// The filters that store the upright picture so that a player turning it
// `rotation` degrees clockwise (and mirroring it with `flip`) shows it upright.
std::string StoredTurn(int rotation, bool flip) {
  // The mirror comes first and the turn after it.
  std::string turn = flip ? "hflip" : "";
  // transpose=2 turns the picture counter-clockwise, which a player's 90-degree clockwise turn
  // undoes; transpose=1 does the reverse for 270.
  const char *by = rotation == 90    ? "transpose=2"
                   : rotation == 180 ? "hflip,vflip"
                   : rotation == 270 ? "transpose=1"
                                     : "";
  if (*by) turn += std::string(turn.empty() ? "" : ",") + by;
  return turn;
}

std::vector<std::string> SourceArgs(const TRealSource &s) {
  std::vector<std::string> args;
  // An empty Rate gives a clip without picture, and a SampleRate of 0 gives one without sound.
  if (!s.Rate.empty()) {
    // The 0x404040 grey is above kContent, so EdgesOf counts it as content. The white top and left
    // bars show which way is up. The timing filter and then the stored turn come after the
    // drawing, so flashes move and turn with the picture.
    std::string picture = "color=c=0x404040:s=" + s.Size + ":r=" + s.Rate +
                          ":d=" + Seconds(s.Seconds) +
                          ",drawbox=x=0:y=0:w=iw:h=ih/8:c=white:t=fill"
                          ",drawbox=x=0:y=ih/8:w=iw/8:h=ih:c=white:t=fill"
                          ",drawbox=c=white:t=fill:enable='" +
                          FlashTimes(s.Seconds) + "'";
    if (!s.TimingFilter.empty()) picture += "," + s.TimingFilter;
    const std::string turn = StoredTurn(s.Rotation, s.Flip);
    if (!turn.empty()) picture += "," + turn;
    // The picture is the first input whenever there is one, and the beeps are appended after it.
    args = {"-f", "lavfi", "-i", picture};
  }
  if (s.SampleRate > 0) {
    const std::vector<std::string> sound = BeepArgs(s.Seconds, s.SampleRate, s.Channels, {});
    args.insert(args.end(), sound.begin(), sound.end());
  }
  args.insert(args.end(), s.Codecs.begin(), s.Codecs.end());
  args.insert(args.end(), s.Extra.begin(), s.Extra.end());
  return args;
}

// ---- Measuring ---------------------------------------------------------------------

// 8-bit luma of a decoded picture (the high byte of deeper formats).
int Luma(const AVFrame *frame, int x, int y) {
  const std::uint8_t *row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
  const AVPixFmtDescriptor *desc =
      ff.av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
  // Deeper samples are shifted down to 8 bits; a 10-bit 940 becomes 235.
  if (desc && desc->comp[0].depth > 8)
    return reinterpret_cast<const std::uint16_t *>(row)[x] >> (desc->comp[0].depth - 8);
  return row[x];
}

double AverageLuma(const AVFrame *frame, int x0, int y0, int x1, int y1) {
  double sum = 0;
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++count) sum += Luma(frame, x, y);
  // An empty region averages to 0 instead of dividing by zero.
  return count ? sum / count : 0;
}

// The source's content inside its bands and the luma along its four edges.
TSyncMeasure::TEdges EdgesOf(const AVFrame *f) {
  const int w = f->width, h = f->height;
  // Each side moves inward along the middle row or column while it sees band black, stopping at
  // the centre.
  int left = 0, right = w - 1, top = 0, bottom = h - 1;
  while (left < w / 2 && Luma(f, left, h / 2) < kContent) ++left;
  while (right > w / 2 && Luma(f, right, h / 2) < kContent) --right;
  while (top < h / 2 && Luma(f, w / 2, top) < kContent) ++top;
  while (bottom > h / 2 && Luma(f, w / 2, bottom) < kContent) --bottom;
  const int cw = right - left + 1, ch = bottom - top + 1;
  // Each edge is sampled as a strip 1/20 of the content deep (at least one pixel) over its middle
  // half; a content width of 320 gives strips 16 pixels wide.
  const int sx = std::max(1, cw / 20), sy = std::max(1, ch / 20);
  TSyncMeasure::TEdges e;
  e.Top = AverageLuma(f, left + cw / 4, top, right - cw / 4, top + sy);
  e.Bottom = AverageLuma(f, left + cw / 4, bottom + 1 - sy, right - cw / 4, bottom + 1);
  e.Left = AverageLuma(f, left, top + ch / 4, left + sx, bottom - ch / 4);
  e.Right = AverageLuma(f, right + 1 - sx, top + ch / 4, right + 1, bottom - ch / 4);
  const AVRational sar = f->sample_aspect_ratio;
  // The sample aspect ratio scales the content's shape to the shape shown. Content of 180x320 with
  // square samples gives 0.5625.
  e.Aspect = static_cast<double>(cw) / ch * (sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0);
  return e;
}

struct TStreamDecoder {
  int Stream = -1;
  AVRational TimeBase{1, 1};
  CodecContextPtr Codec;
};

// Returns false when there is no stream of this type, no decoder, or the decoder fails to open.
// Stream can still hold an index in the last two cases.
bool Open(AVFormatContext *file, AVMediaType type, TStreamDecoder &d) {
  d.Stream = ff.av_find_best_stream(file, type, -1, -1, nullptr, 0);
  if (d.Stream < 0) return false;
  const AVStream *stream = file->streams[d.Stream];
  d.TimeBase = stream->time_base;
  const AVCodec *codec = ff.avcodec_find_decoder(stream->codecpar->codec_id);
  d.Codec.reset(ff.avcodec_alloc_context3(codec));
  return codec && d.Codec &&
         ff.avcodec_parameters_to_context(d.Codec.get(), stream->codecpar) >= 0 &&
         ff.avcodec_open2(d.Codec.get(), codec, nullptr) >= 0;
}

class TMeasurer {
 public:
  // Expected moments are each source's flash moments shifted by the lengths of the sources before
  // it. Flashes and beeps stay at -1 until found.
  TMeasurer(TSyncMeasure &m, const std::vector<TRealSource> &sources) : m_(m) {
    double start = 0;
    for (const TRealSource &s : sources) {
      middles_.push_back(start + s.Seconds / 2);
      for (double at : FlashMoments(s.Seconds)) m_.Expected.push_back(start + at);
      start += s.Seconds;
    }
    m_.Flashes.assign(m_.Expected.size(), -1);
    m_.Beeps.assign(m_.Expected.size(), -1);
    m_.Edges.resize(sources.size());
    nearest_.assign(sources.size(), 1e9);
  }

  void Picture(const AVFrame *f, double t, double length) {
    // The first picture's time is taken while VideoStart is still negative.
    if (m_.VideoStart < 0) m_.VideoStart = t;
    m_.VideoEnd = std::max(m_.VideoEnd, t + length);
    const bool bright = AverageLuma(f, f->width / 3, f->height / 3, 2 * f->width / 3,
                                    2 * f->height / 3) >= kBrightCentre;
    // Only the step from dark to bright is noted, so a flash lasting several pictures counts once.
    if (bright && !bright_) Note(m_.Flashes, t);
    bright_ = bright;
    // For each source, the edges are kept from the picture nearest its middle, away from the
    // joints.
    for (std::size_t i = 0; i < middles_.size(); ++i)
      if (std::fabs(t - middles_[i]) < nearest_[i]) {
        nearest_[i] = std::fabs(t - middles_[i]);
        m_.Edges[i] = EdgesOf(f);
      }
  }

  void Sound(const AVFrame *f, double t) {
    if (m_.AudioStart < 0) m_.AudioStart = t;
    m_.AudioEnd = std::max(m_.AudioEnd, t + static_cast<double>(f->nb_samples) / f->sample_rate);
    for (int i = 0; i < f->nb_samples; ++i) {
      const double at = t + static_cast<double>(i) / f->sample_rate;
      if (std::fabs(FirstChannelSample(f, i)) < kLoud) continue;
      // A loud sample starts a beep only after at least kQuietBefore of quiet. lastLoud_ starts
      // far in the past, so the first loud sample counts.
      if (at - lastLoud_ >= kQuietBefore) Note(m_.Beeps, at);
      lastLoud_ = at;
    }
  }

 private:
  // An onset is the moment nearest to it, when near enough and the first there.
  void Note(std::vector<double> &found, double t) {
    // Scans the expected moments in order and fills the first unfilled one within kMatchWindow. An
    // onset with none in reach is dropped.
    for (std::size_t i = 0; i < m_.Expected.size(); ++i)
      if (std::fabs(t - m_.Expected[i]) <= kMatchWindow && found[i] < 0) {
        found[i] = t;
        return;
      }
  }

  TSyncMeasure &m_;
  std::vector<double> middles_, nearest_;
  bool bright_ = false;
  double lastLoud_ = -1e9;
};

// Overwrites everything after the media data box's header with bytes of a
// fixed pseudo-random sequence: no packet decodes, the container still opens.
void ScrambleMediaData(const std::string &path) {
  // The whole file is read and written back in place with the same size, so box sizes still match.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto at = bytes.find("mdat");
  if (at == std::string::npos) return;
  // The fixed seed writes the same bytes on every run. Each byte takes bits 16 to 23 of a linear
  // congruential step.
  std::uint32_t state = 12345;
  for (std::size_t i = at + 4; i < bytes.size(); ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(state >> 16);
  }
  file.seekp(0);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

std::string MakeRealSource(const TRealSource &source) {
  const bool turned = source.Rotation != 0 || source.Flip;
  const std::string made = SharedMedia(source.Name, SourceArgs(source));
  if (!turned && !source.Damaged) return made;
  // The marker goes before the source's own extension, e.g. .damaged.3gp or .turned90f.mp4, so the
  // container is still recognised by its extension.
  const fs::path path = fs::path(made).replace_extension(
      (source.Damaged ? ".damaged"
                      : ".turned" + std::to_string(source.Rotation) + (source.Flip ? "f" : "")) +
      fs::path(source.Name).extension().string());
  std::error_code error;
  if (fs::exists(path, error)) return path.string();
  // The copy is built under a name unique to this process and renamed at the end, so the final
  // path appears only when finished. Errors go into error_code rather than throwing.
  const fs::path partial = path.string() + "." + std::to_string(getpid()) + ".part";
  fs::copy_file(made, partial, fs::copy_options::overwrite_existing, error);
  if (turned) WriteDisplayMatrix(partial, source.Rotation, source.Flip);
  if (source.Damaged) ScrambleMediaData(partial.string());
  fs::rename(partial, path, error);
  return path.string();
}

TSyncMeasure MeasureMerge(const std::string &path, const std::vector<TRealSource> &sources) {
  TSyncMeasure m;
  AVFormatContext *raw = nullptr;
  if (OpenInputUrl(&raw, UrlForFileName(path), nullptr, nullptr) < 0) return m;
  const InputContextPtr file(raw);
  if (ff.avformat_find_stream_info(file.get(), nullptr) < 0) return m;
  TStreamDecoder video, audio;
  const bool hasVideo = Open(file.get(), AVMEDIA_TYPE_VIDEO, video);
  const bool hasAudio = Open(file.get(), AVMEDIA_TYPE_AUDIO, audio);
  // Falls back to 0.04 s, one picture at 25 per second, when the stream gives no usable rate.
  double frameLength = 0.04;
  if (hasVideo) {
    const AVRational rate = file->streams[video.Stream]->avg_frame_rate;
    if (rate.num > 0 && rate.den > 0) frameLength = 1 / av_q2d(rate);
  }
  TMeasurer measurer(m, sources);
  const PacketPtr packet(ff.av_packet_alloc());
  const FramePtr frame(ff.av_frame_alloc());
  // Takes every frame the decoder has ready. EAGAIN and end of stream stop quietly; any other
  // error is counted.
  const auto drain = [&](TStreamDecoder &d) {
    for (;;) {
      const int got = ff.avcodec_receive_frame(d.Codec.get(), frame.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      if (got < 0) {
        ++m.DecodeErrors;
        return;
      }
      // The best-effort timestamp is converted to seconds with the stream's time base.
      const double t = frame->best_effort_timestamp * av_q2d(d.TimeBase);
      if (&d == &video)
        measurer.Picture(frame.get(), t, frameLength);
      else
        measurer.Sound(frame.get(), t);
      ff.av_frame_unref(frame.get());
    }
  };
  while (ff.av_read_frame(file.get(), packet.get()) >= 0) {
    for (TStreamDecoder *d : {&video, &audio}) {
      if ((d == &video ? !hasVideo : !hasAudio) || packet->stream_index != d->Stream) continue;
      if (ff.avcodec_send_packet(d->Codec.get(), packet.get()) < 0)
        ++m.DecodeErrors;
      else
        drain(*d);
    }
    ff.av_packet_unref(packet.get());
  }
  for (TStreamDecoder *d : {&video, &audio}) {
    if (d == &video ? !hasVideo : !hasAudio) continue;
    // A null packet puts the decoder into draining, so pictures it still holds come out and reach
    // the measurer.
    ff.avcodec_send_packet(d->Codec.get(), nullptr);
    drain(*d);
  }
  return m;
}

// Only moments where both a flash and a beep were found count; a missing one adds nothing to the
// largest error.
double LargestSyncError(const TSyncMeasure &m) {
  double largest = 0;
  for (std::size_t i = 0; i < m.Expected.size(); ++i)
    if (m.Flashes[i] >= 0 && m.Beeps[i] >= 0)
      largest = std::max(largest, std::fabs(m.Flashes[i] - m.Beeps[i]));
  return largest;
}

}  // namespace velmora::test
