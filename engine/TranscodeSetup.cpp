// The set-up of a run: the input and output stream tables, the mapping of
// every output stream to its source, the codec parameters of each output
// stream (taken over for stream copy, prepared for re-encoding), the opening
// of encoders and decoders, the metadata maps and the headers. Also the
// closing of codecs and the clearing of the engine after a run.
#include <sys/stat.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "engine/ColourFilters.h"
#include "engine/CustomFFmpeg.h"
#include "engine/FormatText.h"
#include "engine/JoinParts.h"
#include "engine/RunState.h"
#include "libav/DisplayTurn.h"
#include "libav/FFmpegException.h"
#include "libav/FFmpegLoader.h"
#include "libav/LibraryTexts.h"
#include "libav/PreviewLock.h"
#include "media/UnicodeProtocol.h"

namespace velmora {

namespace {

// Containers that keep every timestamp exactly in any time base.
constexpr std::string_view kExactTimingFormats[] = {"mov", "mp4",  "3gp",  "3g2",
                                                    "psp", "ipod", "ismv", "f4v"};

// A muxer that sets AVFMT_VARIABLE_FPS counts as exact without a name check; otherwise the name
// must equal one of the listed containers exactly, so a muxer whose name is a comma list of
// several names falls through to false.
bool KeepsExactTiming(const AVOutputFormat *format) {
  if (format->flags & AVFMT_VARIABLE_FPS) return true;
  for (std::string_view name : kExactTimingFormats)
    if (name == format->name) return true;
  return false;
}

// The time base a copied stream is muxed in: the input stream's, unless
// that is much finer than the frame duration and the container counts in
// frames; then one frame.
AVRational CopyTimeBase(const AVStream *input, const AVOutputFormat *format) {
  const AVRational streamBase = input->time_base;
  const AVRational rate = input->r_frame_rate;
  // Audio, subtitles, exact-timing containers and an unknown or unusable r_frame_rate (num or den
  // zero or negative) keep the input's time base unchanged.
  if (input->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || KeepsExactTiming(format) ||
      rate.num <= 0 || rate.den <= 0)
    return streamBase;
  // One frame's duration: r_frame_rate 25/1 gives 1/25.
  const AVRational frame = av_inv_q(rate);
  // The rate counts as steady when no average is known or the real base rate is at least the
  // average, e.g. r_frame_rate 30 with avg 29.97.
  const bool steadyRate =
      input->avg_frame_rate.num == 0 || av_q2d(rate) >= av_q2d(input->avg_frame_rate);
  // Example: input base 1/90000 is finer than 1/1000 and coarser than one frame of 1/25, so the
  // stream is muxed in 1/25; a base of exactly 1/1000 is not below the limit and is kept.
  if (steadyRate && av_q2d(frame) > av_q2d(streamBase) && av_q2d(streamBase) < 1.0 / 1000)
    return frame;
  return streamBase;
}

// What an opened encoder declares about its stream as a whole (its buffer
// size and maximum rate, for one) goes to the muxer with the stream: the
// MPEG muxers size their buffers and mux rate from it.
void CopyCodedSideData(AVStream *stream, const AVCodecContext *encoder) {
  // Each entry is allocated on the output stream with its own size and then filled by copying the
  // bytes; a failed allocation stops setup with an exception.
  for (int i = 0; i < encoder->nb_coded_side_data; ++i) {
    const AVPacketSideData &data = encoder->coded_side_data[i];
    std::uint8_t *copy = ff.av_stream_new_side_data(stream, data.type, data.size);
    if (!copy) throw FFmpegException("av_malloc fail");
    std::memcpy(copy, data.data, data.size);
  }
}

}  // namespace

// The previews are switched from another thread, under the preview lock.
bool TCustomFFmpeg::PreviewSwitchedOn() const {
  std::lock_guard<std::mutex> guard(PreviewLock());
  // Any set bit counts as a preview being on.
  return PreviewFlags != 0;
}

// Flattens the streams of all input files into run.inputStreams and records, per file, where its
// streams start and how many there are. Example: with 2 streams in file 0 and 3 in file 1, file 1
// gets firstStream 2, and its stream #1.1 is global index 3; every later lookup turns a
// file.stream pair into firstStream plus stream.
void TCustomFFmpeg::BuildInputTables(RunState &run) {
  int first = 0;
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    InputEntry &entry = *inputs_[i];
    // nb_streams is read now, so streams the demuxer added during probing are included.
    const int count = static_cast<int>(entry.context->nb_streams);
    run.files.push_back({false, first, count});
    for (int s = 0; s < count; ++s) {
      InputStreamRecord record;
      record.fileIndex = static_cast<int>(i);
      record.streamIndex = s;
      record.stream = entry.context->streams[s];
      // A stream the demuxer found after opening has no slot of its own.
      if (s < static_cast<int>(entry.streams.size())) {
        // The record only borrows the decoder; the input entry's slot keeps ownership, which
        // OpenDecoder and CloseDecoder rely on.
        record.decoder = entry.streams[s].decoder.get();
        record.forcedDecoder = entry.streams[s].forcedDecoder;
      }
      // With rate emulation each stream remembers the wall-clock time it started at.
      if (options_.rateEmulation) record.start = ff.av_gettime();
      run.inputStreams.push_back(std::move(record));
    }
    first += count;
  }
}

// Finds the source input stream of each output stream. run.outputStreams must already hold one
// record per output stream, since n, the running number over all output files, indexes it and the
// stream maps directly. The source comes from an explicit map, from the join, or by automatic
// choice, in that order of precedence.
void TCustomFFmpeg::MapStreams(RunState &run) {
  const std::vector<StreamMap> &maps = options_.streamMaps;
  int n = 0;
  for (std::size_t j = 0; j < outputList_.size(); ++j) {
    AVFormatContext *output = outputList_[j]->context.get();
    for (unsigned k = 0; k < output->nb_streams; ++k, ++n) {
      OutputStreamRecord &record = run.outputStreams[n];
      record.fileIndex = static_cast<int>(j);
      record.streamIndex = static_cast<int>(k);
      record.file = outputList_[j];
      record.config = outputList_[j]->streams[k].get();
      record.stream = output->streams[k];
      const AVMediaType type = record.config->codec->codec_type;
      // Dumps the output's layout before throwing so the log shows which stream could not be
      // matched.
      auto mismatch = [&](const std::string &message) {
        ff.av_dump_format(output, static_cast<int>(j), outputList_[j]->url.c_str(), 1);
        throw FFmpegException(message);
      };
      int source = -1;
      if (!maps.empty()) {
        const StreamMap &map = maps[n];
        // Map indices were checked against run.files in SetUp, so this global index is in range.
        source = run.files[map.fileIndex].firstStream + map.streamIndex;
        const AVMediaType inputType = run.inputStreams[source].stream->codecpar->codec_type;
        if (inputType != type)
          mismatch(Format("Codec type mismatch for mapping #%d.%d (%s) -> #%d.%d (%s)",
                          map.fileIndex, map.streamIndex, MediaTypeName(inputType).c_str(),
                          static_cast<int>(j), static_cast<int>(k),
                          MediaTypeName(type).c_str()));
      } else if (join_) {
        source = join_->ChooseSource(run, record);
      } else {
        // Whether the output copies the stream is passed on so the automatic choice can judge the
        // input stream for copying rather than decoding.
        const bool copy = record.config->streamCopy;
        auto usable = [&](const InputStreamRecord &input) {
          return input.stream->codecpar->codec_type == type &&
                 AutomaticChoiceTakes(input.stream, input.forcedDecoder, copy);
        };
        // First preference: an input stream of the right type that no earlier output has taken,
        // restricted to the chosen program when one is set.
        source = FirstAcceptable(
            run, [&](const InputStreamRecord &input) { return input.unmapped && usable(input); });
        // Several outputs may share the last stream of a kind.
        if (source < 0 && options_.programId == 0) {
          // The loop keeps overwriting source, so the last usable input stream of the type wins,
          // even if it is already mapped.
          for (std::size_t i = 0; i < run.inputStreams.size(); ++i)
            if (usable(run.inputStreams[i])) source = static_cast<int>(i);
        }
      }
      if (source < 0)
        mismatch(Format("Could not find input stream matching output stream #%d.%d (%s)",
                        static_cast<int>(j), static_cast<int>(k), MediaTypeName(type).c_str()));
      record.sourceIndex = source;
      // A fill-only record does not claim its source, so a later output can still pick that stream
      // as unmapped.
      if (!record.fillOnly) run.inputStreams[source].unmapped = false;
      // With maps, the sync stream is the one named in the map; without them an output syncs on
      // its own source.
      if (!maps.empty()) {
        const StreamMap &map = maps[n];
        record.sync = &run.inputStreams[run.files[map.syncFileIndex].firstStream +
                                        map.syncStreamIndex];
      } else {
        record.sync = &run.inputStreams[source];
      }
    }
  }
}

// Returns the global index of the first input stream that accept approves, or -1. With no program
// id the streams are scanned in global order; otherwise only streams listed in programs with that
// id are tried, in file order and then program order, each program's per-file stream index
// translated through firstStream.
int TCustomFFmpeg::FirstAcceptable(
    const RunState &run, const std::function<bool(const InputStreamRecord &)> &accept) const {
  if (options_.programId == 0) {
    for (std::size_t i = 0; i < run.inputStreams.size(); ++i)
      if (accept(run.inputStreams[i])) return static_cast<int>(i);
    return -1;
  }
  for (std::size_t f = 0; f < inputs_.size(); ++f) {
    const AVFormatContext *input = inputs_[f]->context.get();
    for (unsigned p = 0; p < input->nb_programs; ++p) {
      const AVProgram *program = input->programs[p];
      if (program->id != options_.programId) continue;
      for (unsigned s = 0; s < program->nb_stream_indexes; ++s) {
        const int index = run.files[f].firstStream + static_cast<int>(program->stream_index[s]);
        if (accept(run.inputStreams[index])) return index;
      }
    }
  }
  return -1;
}

// Makes an output stream a copy of its source: refuses options that need decoded frames, then
// takes over the source's codec parameters, a tag the container can store, the time base and frame
// rates.
void TCustomFFmpeg::PrepareStreamCopy(OutputStreamRecord &output, InputStreamRecord &source) {
  const AVMediaType type = source.stream->codecpar->codec_type;
  switch (type) {
    case AVMEDIA_TYPE_VIDEO:
      // Copied video is never decoded, so no hook or preview that works on pictures can run with
      // it.
      if (CustomHookInstalled)
        throw FFmpegException(
            "-vcodec copy and CustomHook are incompatible (frames are not decoded)");
      if (options_.usingFrameHooks)
        throw FFmpegException("-vcodec copy and -vhook are incompatible (frames are not decoded)");
      if (PreviewSwitchedOn())
        throw FFmpegException(
            "-vcodec copy and PostHooks are incompatible (frames are not decoded)");
      break;
    case AVMEDIA_TYPE_AUDIO:
      // Any volume other than 256 would need decoded samples.
      if (options_.audioVolume != 256)
        throw FFmpegException("-acodec copy and -vol are incompatible (frames are not decoded)");
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      break;
    default:
      throw FFmpegException("invalid codec_type of output stream");
  }
  // The first part's parameters go into the header.
  if (SharesFirstPartEncoder(output)) return;

  AVStream *stream = output.stream;
  const AVCodecParameters *in = source.stream->codecpar;
  // Read before the copy: the tag the user set on the output's codec context, which the copy would
  // otherwise lose.
  const std::uint32_t givenTag = output.config->codec->codec_tag;
  // Saved before the copy; it is the aspect ratio already set on the output stream, and it
  // replaces the one the copy brings from the input.
  const AVRational aspect = stream->sample_aspect_ratio;
  if (ff.avcodec_parameters_copy(stream->codecpar, in) < 0)
    throw FFmpegException("Could not copy the stream parameters");
  AVCodecParameters *par = stream->codecpar;
  const AVOutputFormat *format = output.file->context->oformat;
  // A user tag the container can store wins; otherwise tag is 0 and the input's tag is considered
  // next.
  std::uint32_t tag = StorableTag(format, in->codec_id, givenTag);
  if (!tag) {
    const AVCodecTag *const *table = format->codec_tag;
    unsigned int known = 0;
    // The input's tag is kept when the container has no tag table, when the table maps that tag to
    // the same codec, or when the table has no tag of its own for the codec; otherwise tag stays 0
    // and the muxer picks its own.
    if (!table || ff.av_codec_get_id(table, in->codec_tag) == in->codec_id ||
        !ff.av_codec_get_tag2(table, in->codec_id, &known))
      tag = in->codec_tag;
  }
  par->codec_tag = tag;
  // See CopyTimeBase: a fine input base may become one frame for containers that count in frames.
  stream->time_base = CopyTimeBase(source.stream, format);
  stream->avg_frame_rate = source.stream->avg_frame_rate;
  stream->r_frame_rate = source.stream->r_frame_rate;
  if (type == AVMEDIA_TYPE_VIDEO) {
    par->sample_aspect_ratio = aspect;
    stream->sample_aspect_ratio = aspect;
  } else if (type == AVMEDIA_TYPE_AUDIO) {
    // block_align is reset to 0 for MP3 streams that declare 1 and for every AC3 stream.
    if ((par->block_align == 1 && par->codec_id == AV_CODEC_ID_MP3) ||
        par->codec_id == AV_CODEC_ID_AC3)
      par->block_align = 0;
  }
}

// Returns the tag when the container can store it for this codec, else 0 after logging. A zero tag
// or a container without a tag table returns the tag unchanged. A tag is storable when the table
// maps it to this very codec, or when the table knows neither the tag nor any tag for the codec; a
// tag the table maps to another codec, or an unknown tag for a codec the table does have a tag
// for, is dropped.
std::uint32_t TCustomFFmpeg::StorableTag(const AVOutputFormat *format, AVCodecID id,
                                         std::uint32_t tag) const {
  if (!tag || !format->codec_tag) return tag;
  const AVCodecID tagged = ff.av_codec_get_id(format->codec_tag, tag);
  unsigned int ownTag = 0;
  if (tagged == id ||
      (tagged == AV_CODEC_ID_NONE && !ff.av_codec_get_tag2(format->codec_tag, id, &ownTag)))
    return tag;
  char text[AV_FOURCC_MAX_STRING_SIZE] = "";
  ff.av_fourcc_make_string(text, tag);
  Log(1, Format("Codec tag %s cannot be stored in %s, using the container's own tag", text,
                format->name));
  return 0;
}

// Parameters that today's encoders and muxers refuse where the options
// allowed them: a codec tag the container cannot store is dropped, and a
// sample rate the encoder does not list becomes the nearest listed rate
// (the higher of two equally near).
void TCustomFFmpeg::AdaptEncoderParameters(OutputStreamRecord &output) {
  // Works on the configured codec context before it is opened, so the changes take effect at open
  // time.
  AVCodecContext *encoder = output.config->codec.get();
  const AVOutputFormat *format = output.file->context->oformat;
  encoder->codec_tag = StorableTag(format, encoder->codec_id, encoder->codec_tag);
  // The JPEG encoder takes full-range pictures only.
  if (encoder->codec_id == AV_CODEC_ID_MJPEG) {
    switch (encoder->pix_fmt) {
      case AV_PIX_FMT_YUV420P: encoder->pix_fmt = AV_PIX_FMT_YUVJ420P; break;
      case AV_PIX_FMT_YUV422P: encoder->pix_fmt = AV_PIX_FMT_YUVJ422P; break;
      case AV_PIX_FMT_YUV444P: encoder->pix_fmt = AV_PIX_FMT_YUVJ444P; break;
      default: break;
    }
  }
  if (encoder->codec_type != AVMEDIA_TYPE_AUDIO) return;
  // A forced encoder is checked, not the default one for the codec id, since the two may list
  // different rates.
  const AVCodec *codec = output.config->forcedEncoder
                             ? output.config->forcedEncoder
                             : ff.avcodec_find_encoder(encoder->codec_id);
  // Without a rate list or a positive rate nothing is changed.
  if (!codec || !codec->supported_samplerates || encoder->sample_rate <= 0) return;
  int best = 0;
  // The list ends at a zero entry; an exact match returns at once. Example: 44000 Hz against
  // 32000, 44100 and 48000 gives distances 12000, 100 and 4000, so 44100 is chosen; 46050 Hz is
  // 1950 from both 44100 and 48000, and the tie goes to 48000.
  for (const int *rate = codec->supported_samplerates; *rate; ++rate) {
    if (*rate == encoder->sample_rate) return;
    const long distance = std::labs(static_cast<long>(*rate) - encoder->sample_rate);
    const long bestDistance = std::labs(static_cast<long>(best) - encoder->sample_rate);
    if (best == 0 || distance < bestDistance || (distance == bestDistance && *rate > best))
      best = *rate;
  }
  // best stays 0 only when the list is empty.
  if (best == 0) return;
  Log(1, Format("Sample rate %d Hz is not supported by the %s encoder, using %d Hz",
                encoder->sample_rate, codec->name, best));
  encoder->sample_rate = best;
  // The time base follows the new rate, one tick per sample.
  encoder->time_base = {1, best};
}

// With -standard_colours the encoder describes its pictures as the standard
// of their size and rate does, where no colour option set a field; a joined
// part after the first keeps the first's description.
void TCustomFFmpeg::DescribeOutputColours(OutputStreamRecord &output) {
  AVCodecContext *encoder = output.config->codec.get();
  if (!output.config->standardColours || SharesFirstPartEncoder(output)) return;
  DescribeColours(encoder, StandardColours(encoder->width, encoder->height, encoder->framerate,
                                           IsFullRangeFormat(encoder->pix_fmt)));
}

// Sets up re-encoding of one output stream: adapts the encoder's parameters, prepares the per-type
// state (audio FIFO, subtitle checks, video crop, pad, scaler and filter graph), marks the source
// for decoding, copies the parameters into the stream for the header, and prepares two-pass
// statistics. recordNumber, the output's running number, names the two-pass log.
void TCustomFFmpeg::PrepareEncoding(RunState &, OutputStreamRecord &output,
                                    InputStreamRecord &source, int recordNumber) {
  AVCodecContext *encoder = output.config->codec.get();
  if (!SharesFirstPartEncoder(output)) AdaptEncoderParameters(output);
  const AVCodecParameters *in = source.stream->codecpar;
  switch (encoder->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      // The FIFO is made for the encoder's sample format with room for 1024 samples to start, and
      // at least one channel even when the layout has none.
      output.fifo.reset(ff.av_audio_fifo_alloc(encoder->sample_fmt,
                                               std::max(1, encoder->ch_layout.nb_channels), 1024));
      if (!output.fifo) throw FFmpegException("av_fifo_init fail");
      // Resampling is set up when the rates differ or audio sync asks for more than 1.
      output.audioResample = encoder->sample_rate != in->sample_rate || options_.audioSync > 1;
      break;
    case AVMEDIA_TYPE_SUBTITLE: {
      // Text subtitles can become text and pictures pictures, nothing else.
      const AVCodecDescriptor *from = ff.avcodec_descriptor_get(in->codec_id);
      const AVCodecDescriptor *to = ff.avcodec_descriptor_get(encoder->codec_id);
      constexpr int kKinds = AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB;
      // Only codecs whose descriptors both carry a subtitle kind are checked; an unknown
      // descriptor or a codec with neither property passes.
      if (from && to && (from->props & kKinds) && (to->props & kKinds) &&
          (from->props & kKinds) != (to->props & kKinds))
        throw FFmpegException(
            "Subtitle encoding currently only possible from text to text or bitmap to bitmap");
      // Subtitle times are handed over in microseconds, the engine's clock.
      encoder->time_base = {1, AV_TIME_BASE};
      // A subtitle encoder with no picture size takes the input's.
      if (encoder->width <= 0 || encoder->height <= 0) {
        encoder->width = in->width;
        encoder->height = in->height;
      }
      break;
    }
    case AVMEDIA_TYPE_VIDEO: {
      // A damaged or cut file can leave the probe without the picture size
      // or pixel format; neither a scaler nor a filter can be made for it.
      if (in->width <= 0 || in->height <= 0 || in->format < 0)
        throw FFmpegException(Format(
            "Cannot decode input stream #%d.%d (Video): its picture size or pixel format is "
            "unknown (the file may be damaged or cut short)",
            source.fileIndex, source.streamIndex),
            source.fileIndex);
      output.inputWidth = in->width;
      output.inputHeight = in->height;
      output.inputFormat = in->format;
      DescribeOutputColours(output);
      // The colour conversion needs the zscale filter, so its absence is reported before any
      // filter graph is built.
      output.convertColours = NeedsColourConversion(source.stream, encoder);
      if (output.convertColours && !ff.avfilter_get_by_name("zscale"))
        throw FFmpegException(
            Format("Cannot convert the colours of input stream #%d.%d: the filter library has no "
                   "zscale filter",
                   source.fileIndex, source.streamIndex),
            source.fileIndex);
      const TOptionState &o = options_;
      // The pad bands for this output.
      const TBands pad = BandsOf(output);
      output.videoCrop = o.cropTop || o.cropBottom || o.cropLeft || o.cropRight;
      output.videoPad = pad.top || pad.bottom || pad.left || pad.right;
      // Resampling is needed whenever the cropped and padded input differs from the encoder's size
      // or format. Example: 720x576 input, crop 8 left and 8 right, no pad, encoder 704x576 of the
      // same pixel format: 720 + 0 - 16 = 704, so no scaler is made.
      output.videoResample =
          in->width + pad.left + pad.right - o.cropLeft - o.cropRight != encoder->width ||
          in->height + pad.top + pad.bottom - o.cropTop - o.cropBottom != encoder->height ||
          in->format != encoder->pix_fmt;
      // Only the top and left bands are stored here; the right and bottom crop go into the
      // scaler's source size.
      if (output.videoCrop) {
        output.topBand = o.cropTop;
        output.leftBand = o.cropLeft;
      }
      if (output.videoPad) {
        output.padTop = pad.top;
        output.padBottom = pad.bottom;
        output.padLeft = pad.left;
        output.padRight = pad.right;
      }
      // Allocates a picture of the encoder's size and format, throwing the given text on any
      // failure.
      auto allocatePicture = [&](const char *failText) {
        output.pictureBuffer.reset(ff.av_frame_alloc());
        if (!output.pictureBuffer) throw FFmpegException(failText);
        output.pictureBuffer->format = encoder->pix_fmt;
        output.pictureBuffer->width = encoder->width;
        output.pictureBuffer->height = encoder->height;
        if (ff.av_frame_get_buffer(output.pictureBuffer.get(), 0) < 0)
          throw FFmpegException(failText);
      };
      // Padding alone still needs a picture of the full encoder size to draw the bands into; with
      // resampling the next branch allocates it.
      if (output.videoPad && !output.videoResample) allocatePicture("avpicture_alloc fail");
      if (output.videoResample) {
        allocatePicture("Cannot allocate temp picture, check pix fmt");
        std::int64_t flags = o.swsFlags;
        // sws_flags from the scaler template override the option's flags and are written back into
        // options_, so later scalers use them too.
        if (ScalerTemplate()) ff.av_opt_get_int(ScalerTemplate(), "sws_flags", 0, &flags);
        options_.swsFlags = static_cast<int>(flags);
        // The scaler maps the cropped input size to the encoder size without the pad bands, e.g.
        // 720x576 with 8-pixel side crops to 704x576 minus any pad.
        output.scaler.reset(ff.sws_getContext(
            in->width - o.cropLeft - o.cropRight, in->height - o.cropTop - o.cropBottom,
            static_cast<AVPixelFormat>(in->format), encoder->width - pad.left - pad.right,
            encoder->height - pad.top - pad.bottom, encoder->pix_fmt, options_.swsFlags,
            nullptr, nullptr, nullptr));
        if (!output.scaler)
          throw FFmpegException("Cannot get resampling context", source.fileIndex);
        // With filters the scaler sees the full input height; otherwise the height after the top
        // and bottom crop.
        output.resampleHeight =
            filtersInUse_ ? in->height : in->height - o.cropTop - o.cropBottom;
      }
      // The display matrix's turn goes through a filter graph of its own,
      // before any scaling; a crop keeps pictures as stored.
      if (options_.autorotate && !output.videoCrop) output.turn = DisplayTurnOf(source.stream);
      // A filter graph is built whenever filters, a display turn or a colour conversion are
      // wanted; lastError_ is cleared first so only this graph's error is reported.
      if (filtersInUse_ || output.turn.Turns() || output.convertColours) {
        lastError_.clear();
        // A graph that cannot be built for the input's pictures.
        if (!ConfigureFilters(output, source))
          throw FFmpegException(lastError_.empty() ? std::string("Error opening filters!")
                                                   : "Error opening filters: " + lastError_,
                                source.fileIndex);
      }
      break;
    }
    default:
      throw FFmpegException("invalid codec_type of output stream");
  }
  // A fill-only output has no real source, so it does not make its source decoded.
  if (!output.fillOnly) source.decodingNeeded = true;
  output.encodingNeeded = true;

  // The output's description, printed before the encoders open, shows the
  // parameters they are opened with.
  if (SharesFirstPartEncoder(output)) return;
  // Parts after the first of a join keep the first part's parameters in the header.
  if (ff.avcodec_parameters_from_context(output.stream->codecpar, encoder) < 0)
    throw FFmpegException("Could not copy the encoder parameters");

  // Two-pass statistics, for the stream's own encoder only.
  if (!(encoder->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2))) return;
  // Example: no log name and record 0 give "ffmpeg2pass-0.log"; each output stream has its own
  // file.
  std::string name = (options_.passLogFileName.empty() ? std::string("ffmpeg2pass")
                                                       : options_.passLogFileName) +
                     "-" + std::to_string(recordNumber) + ".log";
  // Names are cut to 1023 characters.
  if (name.size() > 1023) name.resize(1023);
  if (encoder->flags & AV_CODEC_FLAG_PASS1) {
    // The pass-1 log stays open in the record for the statistics written during encoding.
    output.twoPassLog.reset(std::fopen(name.c_str(), "w"));
    if (!output.twoPassLog)
      throw FFmpegException("Cannot write log file " + name + " for pass-1 encoding");
    return;
  }
  // Pass 2 reads the whole log into a buffer from av_malloc with a terminating zero; a negative
  // ftell result counts as size 0, giving an empty string.
  StdioFilePtr file(std::fopen(name.c_str(), "rb"));
  if (!file) throw FFmpegException("Cannot read log file " + name + " for pass-2 encoding");
  std::fseek(file.get(), 0, SEEK_END);
  const long size = std::ftell(file.get());
  std::fseek(file.get(), 0, SEEK_SET);
  auto *text = static_cast<char *>(ff.av_malloc(static_cast<std::size_t>(std::max(0L, size)) + 1));
  if (!text) throw FFmpegException("Could not allocate log buffer");
  const std::size_t read = std::fread(text, 1, static_cast<std::size_t>(std::max(0L, size)), file.get());
  text[read] = 0;
  // Any earlier statistics are freed and the encoder takes over the new buffer, which is freed
  // with the codec context.
  ff.av_freep(&encoder->stats_in);
  encoder->stats_in = text;
}

// Builds the stream's bitstream filter chain once; a stream without filters, or whose chain
// already exists, is left as it is. The names are joined with commas, as in "a,b", and parsed as
// one list.
void TCustomFFmpeg::PrepareBitstreamFilters(OutputStreamRecord &output) {
  OutputStreamConfig &config = *output.config;
  if (config.bitstreamFilters.empty() || config.filterChain) return;
  for (const BitstreamFilterEntry &filter : config.bitstreamFilters)
    config.filterNames += (config.filterNames.empty() ? "" : ",") + filter.name;
  AVBSFContext *chain = nullptr;
  int result = ff.av_bsf_list_parse_str(config.filterNames.c_str(), &chain);
  // The chain is owned by the config right away, so every failure path below frees it by
  // resetting.
  config.filterChain.reset(chain);
  // Each step runs only if the previous one succeeded; result carries the first error to the end.
  if (result >= 0) result = ff.avcodec_parameters_copy(chain->par_in, output.stream->codecpar);
  if (result >= 0) {
    // The filters read packets in the output stream's time base, so that must be final before this
    // runs.
    chain->time_base_in = output.stream->time_base;
    result = ff.av_bsf_init(chain);
  }
  // The filters may change the parameters the header describes.
  if (result >= 0) result = ff.avcodec_parameters_copy(output.stream->codecpar, chain->par_out);
  if (result < 0) {
    // No half-initialised chain is left behind for the packet path.
    config.filterChain.reset();
    throw FFmpegException(
        OpenErrorText(Format("%s failed for stream %d, codec %s", config.filterNames.c_str(),
                             output.stream->index,
                             config.streamCopy ? "copy" : ff.avcodec_get_name(config.codec->codec_id)),
                      result));
  }
}

// Opens the encoder of each output stream that re-encodes and is not a later part sharing the
// first part's encoder, then the decoders. After opening, the encoder's final parameters, side
// data and time base go to the stream, which is why this must run after PrepareEncoding and before
// WriteHeaders.
void TCustomFFmpeg::OpenCodecs(RunState &run) {
  for (OutputStreamRecord &output : run.outputStreams) {
    if (!output.encodingNeeded || SharesFirstPartEncoder(output)) continue;
    OutputStreamConfig &config = *output.config;
    AVCodecContext *encoder = config.codec.get();
    const AVCodec *codec =
        config.forcedEncoder ? config.forcedEncoder : ff.avcodec_find_encoder(encoder->codec_id);
    const std::string typeName = MediaTypeName(encoder->codec_type);
    if (!codec)
      throw FFmpegException(Format("Unsupported codec for output stream #%d.%d (%s)",
                                   output.fileIndex, output.streamIndex, typeName.c_str()));
    // A subtitle encoder starts from the header of its source's decoder
    // (the styles of text subtitles), which that decoder makes when opened.
    if (encoder->codec_type == AVMEDIA_TYPE_SUBTITLE) {
      // The source's decoder is opened early here; OpenDecoder returns at once when called again
      // below.
      InputStreamRecord &source = run.inputStreams[output.sourceIndex];
      OpenDecoder(source);
      if (source.decoder->subtitle_header_size > 0 && !encoder->subtitle_header) {
        const int size = source.decoder->subtitle_header_size;
        // One extra zeroed byte after the copied header terminates it as text.
        encoder->subtitle_header = static_cast<std::uint8_t *>(ff.av_mallocz(size + 1));
        if (!encoder->subtitle_header) throw FFmpegException("av_malloc fail");
        std::memcpy(encoder->subtitle_header, source.decoder->subtitle_header, size);
        encoder->subtitle_header_size = size;
      }
    }
    DictionaryPtr privateOptions = DictionaryFromPairs(PrivateCodecOptions());
    // A negative thread count is passed as 0; a count of 0 leaves the encoder's own setting.
    if (CodecThreads != 0) encoder->thread_count = std::max(CodecThreads, 0);
    int result = 0;
    {
      // Opening and freeing codec contexts happen under the shared codec lock.
      std::lock_guard<std::mutex> guard(CodecLock());
      result = ff.avcodec_open2(encoder, codec, InOutPtr(privateOptions));
    }
    if (result < 0)
      throw FFmpegException(Format(
          "Error while opening codec for output stream #%d.%d (%s) - maybe incorrect parameters "
          "such as bit_rate, rate, width or height",
          output.fileIndex, output.streamIndex, typeName.c_str()));
    // The address of the owning pointer is kept, so closing resets the config's context itself.
    openedEncoders_.push_back(&config.codec);
    // The sum of all encoders' extradata sizes.
    globalHeaderBytes_ += encoder->extradata_size;
    if (ff.avcodec_parameters_from_context(output.stream->codecpar, encoder) < 0)
      throw FFmpegException("Could not copy the encoder parameters");
    CopyCodedSideData(output.stream, encoder);
    // Encoders may change the time base on opening; the muxer is given the one they chose.
    output.stream->time_base = encoder->time_base;
  }

  // A join opens each input's decoders when its part begins.
  if (join_) {
    // Only the first part's decoders are opened now.
    join_->OpenDecoders(run, 0);
    return;
  }
  for (InputStreamRecord &input : run.inputStreams)
    if (input.decodingNeeded) OpenDecoder(input);
}

// Frees the decoder in the input entry's slot and takes the slot off openedDecoders_, so closing
// the list later does not touch it again. Calling it on a decoder that is not open does nothing.
void TCustomFFmpeg::CloseDecoder(InputStreamRecord &input) {
  if (!input.decoderOpened) return;
  CodecContextPtr *owner = &inputs_[input.fileIndex]->streams[input.streamIndex].decoder;
  {
    std::lock_guard<std::mutex> guard(CodecLock());
    owner->reset();
  }
  std::erase(openedDecoders_, owner);
  input.decoder = nullptr;
  input.decoderOpened = false;
}

// Opens the decoder of an input stream once; a second call returns without work.
void TCustomFFmpeg::OpenDecoder(InputStreamRecord &input) {
  if (input.decoderOpened) return;
  const AVCodecParameters *par = input.stream->codecpar;
  const std::string typeName = MediaTypeName(par->codec_type);
  const AVCodec *codec =
      input.forcedDecoder ? input.forcedDecoder : ff.avcodec_find_decoder(par->codec_id);
  if (!codec)
    throw FFmpegException(Format("Unsupported codec (id=%d) for input stream #%d.%d (%s)",
                                 static_cast<int>(par->codec_id), input.fileIndex,
                                 input.streamIndex, typeName.c_str()),
                          input.fileIndex);
  // A stream without a decoder context, one the demuxer found after opening, ends as an open
  // failure.
  int result = AVERROR(EINVAL);
  if (input.decoder) {
    if (CodecThreads != 0) input.decoder->thread_count = std::max(CodecThreads, 0);
    std::lock_guard<std::mutex> guard(CodecLock());
    result = ff.avcodec_open2(input.decoder, codec, nullptr);
  }
  if (result < 0)
    throw FFmpegException(Format("Error while opening codec for input stream #%d.%d (%s)",
                                 input.fileIndex, input.streamIndex, typeName.c_str()),
                          input.fileIndex);
  // The owning slot is recorded so CloseDecoder and CloseRunCodecs can free it.
  openedDecoders_.push_back(&inputs_[input.fileIndex]->streams[input.streamIndex].decoder);
  input.decoderOpened = true;
}

// Copies each mapped input file's metadata into the mapped output file, checking both indices
// first; with flags 0 an input key replaces an output key of the same name.
void TCustomFFmpeg::CopyMetadata() {
  for (const MetadataMap &map : options_.metadataMaps) {
    if (map.outputFile < 0 || map.outputFile >= static_cast<int>(outputList_.size()))
      throw FFmpegException(Format("Invalid output file index %d map_meta_data(%d,%d)",
                                   map.outputFile, map.outputFile, map.inputFile));
    if (map.inputFile < 0 || map.inputFile >= static_cast<int>(inputs_.size()))
      throw FFmpegException(Format("Invalid input file index %d map_meta_data(%d,%d)",
                                   map.inputFile, map.outputFile, map.inputFile));
    ff.av_dict_copy(&outputList_[map.outputFile]->context->metadata,
                    inputs_[map.inputFile]->context->metadata, 0);
  }
}

void TCustomFFmpeg::WriteHeaders(RunState &run) {
  // Filters run first because they may rewrite the stream parameters the header describes.
  for (OutputStreamRecord &output : run.outputStreams) PrepareBitstreamFilters(output);
  for (std::size_t j = 0; j < outputs_.size(); ++j) {
    OutputEntry &entry = *outputs_[j];
    DictionaryPtr options;
    // The muxer options are copied, so the entry's own dictionary stays untouched by the options
    // avformat_write_header consumes.
    if (entry.muxerOptions) ff.av_dict_copy(InOutPtr(options), entry.muxerOptions.get(), 0);
    const int result = ff.avformat_write_header(entry.context.get(), InOutPtr(options));
    if (result < 0)
      throw FFmpegException(Format(
          "Could not write header for output file #%d (incorrect codec parameters ?)",
          static_cast<int>(j)));
    // Marks the output as started, so a trailer can be written later.
    entry.headerWritten = true;
  }
  // Only when there are outputs and every one of them is RTP is a session description logged.
  bool allRtp = !outputs_.empty();
  for (const auto &entry : outputs_)
    allRtp = allRtp && std::string_view(entry->context->oformat->name) == "rtp";
  if (allRtp && OnLog) {
    std::vector<AVFormatContext *> contexts;
    for (const auto &entry : outputs_) contexts.push_back(entry->context.get());
    char sdp[2048] = "";
    // The description is cut to fit 2048 bytes.
    ff.av_sdp_create(contexts.data(), static_cast<int>(contexts.size()), sdp, sizeof sdp);
    std::string text = sdp;
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    Log(1, "SDP:\r\n" + text);
  }
}

// Prepares a whole run in a fixed order: input tables, checks of outputs and maps, mapping,
// per-stream preparation, codec opening, metadata, headers and the packet buffers. Each step
// relies on the one before, e.g. MapStreams indexes records made by the resize, and WriteHeaders
// needs the parameters the opened encoders put in the streams.
void TCustomFFmpeg::SetUp(RunState &run) {
  if (options_.failUndecodable) CheckDecodableStreams();
  BuildInputTables(run);

  int total = 0;
  for (std::size_t j = 0; j < outputList_.size(); ++j) {
    AVFormatContext *output = outputList_[j]->context.get();
    // Every output file must have at least one stream.
    if (output->nb_streams == 0) {
      ff.av_dump_format(output, static_cast<int>(j), outputList_[j]->url.c_str(), 1);
      throw FFmpegException(Format("Output file #%d does not contain any stream", static_cast<int>(j)));
    }
    total += static_cast<int>(output->nb_streams);
  }
  if (outputList_.empty()) throw FFmpegException("At least one output file must be specified");
  // The join is told how many streams the first output has.
  if (join_) join_->PrepareRun(static_cast<int>(outputList_[0]->context->nb_streams));

  const std::vector<StreamMap> &maps = options_.streamMaps;
  // With maps there must be exactly one per output stream, since MapStreams indexes them by the
  // output's running number.
  if (!maps.empty() && static_cast<int>(maps.size()) != total)
    throw FFmpegException("Number of stream maps must match number of output streams");
  // A file.stream pair is valid when the file exists and the stream is below that file's stream
  // count; both the source and the sync stream of each map are checked.
  auto validStream = [&](int file, int stream) {
    return file >= 0 && file < static_cast<int>(run.files.size()) && stream >= 0 &&
           stream < run.files[file].streamCount;
  };
  for (const StreamMap &map : maps) {
    if (!validStream(map.fileIndex, map.streamIndex))
      throw FFmpegException(
          Format("Could not find input stream #%d.%d", map.fileIndex, map.streamIndex));
    if (!validStream(map.syncFileIndex, map.syncStreamIndex))
      throw FFmpegException(
          Format("Could not find sync stream #%d.%d", map.syncFileIndex, map.syncStreamIndex));
  }

  run.outputStreams.resize(total);
  MapStreams(run);

  for (int n = 0; n < total; ++n) {
    OutputStreamRecord &output = run.outputStreams[n];
    InputStreamRecord &source = run.inputStreams[output.sourceIndex];
    if (!SharesFirstPartEncoder(output)) {
      // The source's language is copied only when the output stream has none of its own; the
      // disposition is always taken over.
      const AVDictionaryEntry *language =
          ff.av_dict_get(source.stream->metadata, "language", nullptr, 0);
      if (language && !ff.av_dict_get(output.stream->metadata, "language", nullptr, 0))
        ff.av_dict_set(&output.stream->metadata, "language", language->value, 0);
      output.stream->disposition = source.stream->disposition;
    }
    if (output.config->streamCopy)
      PrepareStreamCopy(output, source);
    else
      PrepareEncoding(run, output, source, n);
  }
  // Each input stream learns the outputs it feeds, after all records exist; fill-only outputs are
  // left out.
  for (OutputStreamRecord &output : run.outputStreams)
    if (!output.fillOnly) run.inputStreams[output.sourceIndex].outputs.push_back(&output);

  for (std::size_t j = 0; j < outputs_.size(); ++j)
    ff.av_dump_format(outputs_[j]->context.get(), static_cast<int>(j), outputs_[j]->url.c_str(), 1);
  // The number of the output file a record writes to (every part of a join
  // writes to the one output).
  auto fileNumber = [this](const OutputStreamRecord &output) {
    for (std::size_t j = 0; j < outputs_.size(); ++j)
      if (outputs_[j].get() == output.file) return static_cast<int>(j);
    return -1;
  };
  if (options_.verbose >= 0) {
    Log(1, "Stream mapping:");
    for (const OutputStreamRecord &output : run.outputStreams) {
      const InputStreamRecord &source = run.inputStreams[output.sourceIndex];
      const std::string typeName = MediaTypeName(output.config->codec->codec_type);
      // A fill-only output has no real source and is logged as filled.
      if (output.fillOnly) {
        Log(1, Format("  Input #%d has no %s stream -> #0.%d filled", output.fileIndex,
                      typeName.c_str(), output.streamIndex));
        continue;
      }
      Log(1, Format("  Stream #%d.%d -> #%d.%d (%s)", source.fileIndex, source.streamIndex,
                    fileNumber(output), output.streamIndex, typeName.c_str()));
      // The sync stream is shown only when it differs from the source.
      if (output.sync != &source)
        Log(1, Format(" [sync #%d.%d (%s)]", output.sync->fileIndex, output.sync->streamIndex,
                      typeName.c_str()));
    }
  }

  OpenCodecs(run);
  // The join computes its ends once the codecs are open.
  if (join_) join_->ComputeEnds(run);
  for (InputStreamRecord &input : run.inputStreams) {
    // Every input starts with no known next timestamp and marked as at its start.
    input.pts = 0;
    input.nextPts = AV_NOPTS_VALUE;
    input.isStart = true;
  }
  // Metadata must be in place before the headers, which write it out.
  CopyMetadata();
  WriteHeaders(run);

  run.frame.reset(ff.av_frame_alloc());
  run.packet.reset(ff.av_packet_alloc());
  run.copyPacket.reset(ff.av_packet_alloc());
  run.encodedPacket.reset(ff.av_packet_alloc());
  // Any failed allocation stops the run before any packet is read.
  if (!run.frame || !run.packet || !run.copyPacket || !run.encodedPacket)
    throw FFmpegException("av_malloc fail");
  // The run's clock and its first report time start together.
  runStartTime_ = ff.av_gettime();
  run.lastReportTime = runStartTime_;
}

// Closes one list of opened codec contexts, each under the codec lock.
static void CloseCodecList(std::vector<CodecContextPtr *> &list) {
  for (CodecContextPtr *context : list) {
    std::lock_guard<std::mutex> guard(CodecLock());
    context->reset();
  }
  list.clear();
}

// Encoders are closed before decoders.
void TCustomFFmpeg::CloseRunCodecs(RunState &) {
  CloseCodecList(openedEncoders_);
  CloseCodecList(openedDecoders_);
}

void TCustomFFmpeg::CloseOpenedCodecs() {
  // When the codec library's free function is not loaded, nothing is closed and the lists are
  // kept.
  if (!ff.avcodec_free_context) return;
  CloseCodecList(openedEncoders_);
  CloseCodecList(openedDecoders_);
}

// Closes every output file, removes one that stayed empty, frees the format contexts and empties
// both output lists.
void TCustomFFmpeg::CloseOutputs() {
  for (const auto &entry : outputs_) {
    AVFormatContext *context = entry->context.get();
    if (!context) continue;
    // Formats that write no file of their own have no I/O context to close or file to check.
    if (context->pb && !(context->oformat->flags & AVFMT_NOFILE)) {
      CloseUrlIO(&context->pb);
      // An output that stayed empty is removed, unless it is a file of the
      // user's that was there before (a source).
      struct stat st {};
      // Only a regular file of size 0 is removed, and only when the engine opened it or it is not
      // a source file.
      if (stat(entry->fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
          (entry->fileOpened || !IsSourceFile(entry->fileName)))
        std::remove(entry->fileName.c_str());
    }
    entry->context.reset();
  }
  outputs_.clear();
  outputList_.clear();
  outputFileCount_ = 0;
}

void TCustomFFmpeg::CloseInputs() {
  inputs_.clear();
  inputFileCount_ = 0;
}

// Brings the engine back to its state before a run. Codecs are closed before the run state,
// outputs and inputs go, because the opened lists point into the output configs and input entries
// that those steps free. Without the format library's free function only the frame hooks are
// released.
void TCustomFFmpeg::ClearEngine() {
  ReleaseFrameHooks();
  if (!ff.avformat_free_context) return;
  CloseOpenedCodecs();
  run_.reset();
  FreeOptionContexts();
  CloseOutputs();
  CloseInputs();
  inputStreamTotal_ = 0;
  outputStreamTotal_ = 0;
  join_.reset();
  filtersInUse_ = false;
  subtitleBuffer_.clear();
  // The subtitle buffer's memory is handed back, not just emptied.
  subtitleBuffer_.shrink_to_fit();
}

}  // namespace velmora
