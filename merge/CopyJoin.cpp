/*
 * Checks whether a list of media files can be joined by copying their streams unchanged, and
 * builds the output record for such a join. CopyJoinMismatch opens the first file, refuses HDR
 * video, and checks that the container guessed from the extension accepts each of its codecs. It
 * then opens each later file and compares it with the first: first the stream count, then, index
 * by index, the properties Compare checks. It returns the first difference as a sentence, or an
 * empty string when the files can be joined.
 */
#include "merge/CopyJoin.h"

#include <cstring>
#include <filesystem>

#include "libav/FFmpegHeaders.h"
#include "libav/FFmpegLoader.h"
#include "libav/ProgramFolder.h"
#include "media/UnicodeProtocol.h"
#include "merge/SourceMedia.h"

namespace velmora {

namespace {

// Only the file name is kept, so messages name a file without its folders.
std::string NameOf(const std::string &path) { return std::filesystem::path(path).filename().string(); }

std::string SizeText(const AVCodecParameters *p) {
  return std::to_string(p->width) + "x" + std::to_string(p->height);
}

std::string LayoutText(const AVChannelLayout &layout) {
  char text[64] = "";
  ff.av_channel_layout_describe(&layout, text, sizeof text);
  return text;
}

std::string RateText(AVRational rate) {
  return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

// One difference between a stream and the first source's stream at its
// place: what differs, and the two values.
struct TDifference {
  std::string What;
  std::string Value, First;
};

// Sizes must match, and bytes are compared only when there are any, so two streams without
// extradata match.
bool SameExtradata(const AVCodecParameters *a, const AVCodecParameters *b) {
  return a->extradata_size == b->extradata_size &&
         (a->extradata_size == 0 || std::memcmp(a->extradata, b->extradata, a->extradata_size) == 0);
}

// The first property of `s` that differs from `first`; an empty What when
// none does.
TDifference Compare(const AVStream *s, const AVStream *first) {
  // Checks run in a fixed order: type, codec, then per-type properties, with extradata last. Only
  // the first mismatch is reported.
  const AVCodecParameters *p = s->codecpar, *q = first->codecpar;
  if (p->codec_type != q->codec_type)
    return {"stream type", ff.av_get_media_type_string(p->codec_type) ?: "?",
            ff.av_get_media_type_string(q->codec_type) ?: "?"};
  if (p->codec_id != q->codec_id)
    return {"codec", ff.avcodec_get_name(p->codec_id), ff.avcodec_get_name(q->codec_id)};
  if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
    if (p->width != q->width || p->height != q->height)
      return {"picture size", SizeText(p), SizeText(q)};
    if (p->format != q->format) {
      const char *a = ff.av_get_pix_fmt_name(static_cast<AVPixelFormat>(p->format));
      const char *b = ff.av_get_pix_fmt_name(static_cast<AVPixelFormat>(q->format));
      return {"pixel format", a ? a : "?", b ? b : "?"};
    }
    // av_cmp_q compares the fractions by value, so 50/2 and 25/1 count as the same rate.
    if (av_cmp_q(s->avg_frame_rate, first->avg_frame_rate) != 0)
      return {"frame rate", RateText(s->avg_frame_rate), RateText(first->avg_frame_rate)};
  }
  if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
    if (p->sample_rate != q->sample_rate)
      return {"sample rate", std::to_string(p->sample_rate), std::to_string(q->sample_rate)};
    // A nonzero result, meaning different or not comparable, is reported as a difference.
    if (ff.av_channel_layout_compare(&p->ch_layout, &q->ch_layout) != 0)
      return {"channel layout", LayoutText(p->ch_layout), LayoutText(q->ch_layout)};
    if (p->format != q->format) {
      const char *a = ff.av_get_sample_fmt_name(static_cast<AVSampleFormat>(p->format));
      const char *b = ff.av_get_sample_fmt_name(static_cast<AVSampleFormat>(q->format));
      return {"sample format", a ? a : "?", b ? b : "?"};
    }
  }
  // The output keeps the first source's decoder setup (for H.264 its
  // parameter sets): other setups would not decode after the joint.
  if (!SameExtradata(p, q)) return {"codec setup (extradata)", "other", "the first's"};
  // An empty What is the caller's test for "no difference".
  return {};
}

// Every output is of the standard dynamic range, which a copy of HDR
// pictures cannot give: the name of the first HDR stream's kind, or null.
const char *HdrPictures(const AVFormatContext *context) {
  // Only video streams are inspected, and the first with an HDR transfer characteristic decides.
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVCodecParameters *p = context->streams[i]->codecpar;
    if (p->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    if (const THdrKind kind = HdrKindOf(p->color_trc); kind != THdrKind::None) return HdrName(kind);
  }
  return nullptr;
}

std::string HdrRefusal(const std::string &source, const char *kind) {
  return source + " holds HDR (" + kind +
         ") pictures, which only re-encoding turns into the output's standard range";
}

// On failure `error` names only the file and null is returned. avformat_find_stream_info fills the
// codec parameters that Compare and HdrPictures read.
InputContextPtr Open(const std::string &path, std::string &error) {
  AVFormatContext *raw = nullptr;
  if (OpenInputUrl(&raw, path, nullptr, nullptr) < 0) {
    error = NameOf(path) + " cannot be opened";
    return nullptr;
  }
  InputContextPtr context(raw);
  if (ff.avformat_find_stream_info(context.get(), nullptr) < 0) {
    error = NameOf(path) + ": its streams cannot be read";
    return nullptr;
  }
  return context;
}

}  // namespace

// If the libraries are already loaded, the library path is left untouched.
bool LoadCopyJoinLibraries(std::string &error) {
  TFFmpegLoader &loader = TFFmpegLoader::Instance();
  if (loader.LibrariesLoaded(kStandardLibraries)) return true;
  loader.SetLibraryPath(ProgramFolder() + "/LibAV");
  if (loader.LoadLibraries(kStandardLibraries)) return true;
  error = loader.LastLoadError();
  return false;
}

std::string CopyJoinMismatch(const std::vector<std::string> &files, const std::string &extension) {
  // An empty list gets a message, so an empty result never stands for "nothing to join".
  if (files.empty()) return "no file to join";
  std::string error;
  const InputContextPtr first = Open(files[0], error);
  if (!first) return error;
  // The container is guessed from a made-up file name: ".mp4" becomes "x.mp4".
  const AVOutputFormat *container = ff.av_guess_format(nullptr, ("x" + extension).c_str(), nullptr);
  if (!container) return "no container writes " + extension;
  if (const char *hdr = HdrPictures(first.get()))
    return HdrRefusal("source 1 (" + NameOf(files[0]) + ")", hdr);
  for (unsigned i = 0; i < first->nb_streams; ++i) {
    const AVCodecID codec = first->streams[i]->codecpar->codec_id;
    // avformat_query_codec gives 0 only for "cannot hold"; a negative "unknown" answer passes
    // here. Only the first source's codecs are checked, since Compare makes every later stream
    // share them.
    if (ff.avformat_query_codec(container, codec, FF_COMPLIANCE_NORMAL) == 0)
      return "a " + extension + " file cannot hold " + NameOf(files[0]) + "'s stream " +
             std::to_string(i) + " (" + ff.avcodec_get_name(codec) + ")";
  }
  // Sources are numbered from 1 in messages, so files[1] is "source 2".
  for (std::size_t k = 1; k < files.size(); ++k) {
    const InputContextPtr other = Open(files[k], error);
    if (!other) return error;
    const std::string source = "source " + std::to_string(k + 1) + " (" + NameOf(files[k]) + ")";
    if (const char *hdr = HdrPictures(other.get())) return HdrRefusal(source, hdr);
    // Streams are paired by index, so the sources must list them in the same order.
    if (other->nb_streams != first->nb_streams)
      return source + " has " + std::to_string(other->nb_streams) + " streams, the first " +
             std::to_string(first->nb_streams);
    for (unsigned i = 0; i < other->nb_streams; ++i) {
      // For example: "source 2 (b.mp4) differs from the first in stream 0's picture size:
      // 1280x720, not 1920x1080".
      const TDifference d = Compare(other->streams[i], first->streams[i]);
      if (!d.What.empty())
        return source + " differs from the first in stream " + std::to_string(i) + "'s " + d.What +
               ": " + d.Value + ", not " + d.First;
    }
  }
  return {};
}

// An unknown extension or codec name gives false. A negative query answer counts as holding the
// codec, because of the != 0 test.
bool CopyJoinHolds(const std::string &extension, const std::string &codec) {
  const AVOutputFormat *container = ff.av_guess_format(nullptr, ("x" + extension).c_str(), nullptr);
  const AVCodecDescriptor *descriptor = ff.avcodec_descriptor_get_by_name(codec.c_str());
  return container && descriptor &&
         ff.avformat_query_codec(container, descriptor->id, FF_COMPLIANCE_NORMAL) != 0;
}

TOutputOptions CopyJoinRecord(const TMergePlan &plan) {
  TOutputOptions record;
  record.JoinInputs = true;
  record.VideoCodec = "copy";
  record.AudioCodec = "copy";
  // The output is recorded when its first file was.
  record.ExtraOptions = RecordingTimeOptionLine(plan);
  return record;
}

}  // namespace velmora
