// The video encoding path. Decoded pictures reach it from the main loop:
// deinterlacing and the hook stage, frame-rate synchronisation (-vsync),
// crop, scale, pad or the -vfilters graph, encoding, per-frame statistics.
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/ColourFilters.h"
#include "engine/CustomFFmpeg.h"
#include "engine/FormatText.h"
#include "engine/JoinParts.h"
#include "engine/PictureSlot.h"
#include "engine/RunState.h"
#include "libav/FFmpegException.h"
#include "libav/FFmpegLoader.h"

namespace velmora {

namespace {

// How long the source shows `frame`, in seconds: its packet's duration, or
// one picture of the stream's rate; 0 when neither is known.
double PictureLength(const InputStreamRecord &source, const AVFrame *frame) {
  // Without the stream there is neither a time base nor a frame rate, so the length is unknown.
  if (!source.stream) return 0;
  double seconds = 0;
  // The packet duration counts in the stream's time base: 3003 ticks at 1/90000 gives about 0.0334
  // s. A rate of 30000/1001 gives the same length through 1 / rate.
  if (frame->pkt_duration > 0)
    seconds = static_cast<double>(frame->pkt_duration) * av_q2d(source.stream->time_base);
  else if (source.stream->r_frame_rate.num > 0 && source.stream->r_frame_rate.den > 0)
    seconds = 1 / av_q2d(source.stream->r_frame_rate);
  // Lengths outside (0, 1] second count as unknown. A 2 s duration gives 0, as does a negative
  // rate result.
  return seconds > 0 && seconds <= 1 ? seconds : 0;
}

// Fills a planar or packed YUV picture (or anything else, black) with the
// pad colour.
void FillPicture(AVFrame *picture, const std::array<int, 3> &colour) {
  const AVPixFmtDescriptor *desc =
      ff.av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
  // Only 8-bit planar YUV with at least three components is filled byte by byte. Here `colour`
  // holds one byte value for each of the Y, U and V planes.
  const bool planarYuv = desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB) &&
                         (desc->flags & AV_PIX_FMT_FLAG_PLANAR) && desc->nb_components >= 3 &&
                         desc->comp[0].depth == 8;
  // Any other format is painted black in limited range, and `colour` is not used.
  if (!planarYuv) {
    // av_image_fill_black takes ptrdiff_t line sizes, so the int line sizes of the frame are
    // widened here.
    std::ptrdiff_t lines[4];
    for (int i = 0; i < 4; ++i) lines[i] = picture->linesize[i];
    ff.av_image_fill_black(picture->data, lines, static_cast<AVPixelFormat>(picture->format),
                           AVCOL_RANGE_MPEG, picture->width, picture->height);
    return;
  }
  for (int plane = 0; plane < 3; ++plane) {
    // Chroma plane sizes round up. In 4:2:0 a height of 481 gives 241 chroma rows.
    const int rows = plane ? AV_CEIL_RSHIFT(picture->height, desc->log2_chroma_h) : picture->height;
    const int width = plane ? AV_CEIL_RSHIFT(picture->width, desc->log2_chroma_w) : picture->width;
    // The whole picture is painted, including the inner area that is written afterwards. Only
    // `width` bytes of each row are set; the padding past the row is left as it is.
    for (int y = 0; y < rows; ++y)
      std::memset(picture->data[plane] + static_cast<std::ptrdiff_t>(y) * picture->linesize[plane],
                  colour[plane], static_cast<std::size_t>(width));
  }
}

// Plane pointers of `picture` moved by `top` rows and `left` columns.
bool OffsetPlanes(const AVFrame *picture, int top, int left, std::uint8_t *planes[4]) {
  const AVPixFmtDescriptor *desc =
      ff.av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
  // Bitstream formats pack pixels below one byte, so no byte offset can point at a pixel.
  if (!desc || (desc->flags & AV_PIX_FMT_FLAG_BITSTREAM)) return false;
  // The offsets must be multiples of the chroma subsampling. In 4:2:0, top = 3 fails because 3 & 1
  // is set, while top = 4 passes.
  if ((top & ((1 << desc->log2_chroma_h) - 1)) || (left & ((1 << desc->log2_chroma_w) - 1)))
    return false;
  // maxStep is the byte distance between pixels on each plane, the largest step of the components
  // stored there. For packed RGB24, plane 0 has step 3, so left = 10 moves 30 bytes.
  int maxStep[4] = {0, 0, 0, 0};
  for (int c = 0; c < desc->nb_components; ++c)
    maxStep[desc->comp[c].plane] = std::max(maxStep[desc->comp[c].plane], desc->comp[c].step);
  for (int p = 0; p < 4; ++p) {
    planes[p] = picture->data[p];
    if (!planes[p]) continue;
    // Only planes 1 and 2 are subsampled; an alpha plane 3 moves by the full offsets.
    const bool chroma = p == 1 || p == 2;
    const int y = chroma ? top >> desc->log2_chroma_h : top;
    const int x = chroma ? left >> desc->log2_chroma_w : left;
    // In 4:2:0 with top = 16 and left = 32, luma moves 16 rows and 32 bytes, and each chroma plane
    // moves 8 rows and 16 bytes.
    planes[p] += static_cast<std::ptrdiff_t>(y) * picture->linesize[p] + x * maxStep[p];
  }
  return true;
}

// Copies `rows` x `width` pixels of `source` into the planes `target`.
void CopyInto(std::uint8_t *const target[4], const int targetLines[4], const AVFrame *source) {
  const std::uint8_t *planes[4];
  std::uint8_t *targets[4];
  int lines[4];
  // The arrays are copied into local, non-const ones in the shapes av_image_copy takes.
  for (int i = 0; i < 4; ++i) {
    planes[i] = source->data[i];
    targets[i] = target[i];
    lines[i] = targetLines[i];
  }
  // The amount copied is the source's full width and height. The target planes must have that much
  // room from where they point.
  ff.av_image_copy(targets, lines, planes, source->linesize,
                   static_cast<AVPixelFormat>(source->format), source->width, source->height);
}

// The simple vertical deinterlacing filter (-1 4 2 4 -1) / 8 over each
// plane; the first and last lines are kept.
void DeinterlacePlane(std::uint8_t *dst, int dstLine, const std::uint8_t *src, int srcLine,
                      int width, int height) {
  // Neighbour rows outside the plane clamp to its first and last rows. For y = 1, lines l0 and l1
  // are both row 0.
  for (int y = 0; y < height; ++y) {
    const std::uint8_t *l0 = src + static_cast<std::ptrdiff_t>(std::max(y - 2, 0)) * srcLine;
    const std::uint8_t *l1 = src + static_cast<std::ptrdiff_t>(std::max(y - 1, 0)) * srcLine;
    const std::uint8_t *l2 = src + static_cast<std::ptrdiff_t>(y) * srcLine;
    const std::uint8_t *l3 = src + static_cast<std::ptrdiff_t>(std::min(y + 1, height - 1)) * srcLine;
    const std::uint8_t *l4 = src + static_cast<std::ptrdiff_t>(std::min(y + 2, height - 1)) * srcLine;
    std::uint8_t *out = dst + static_cast<std::ptrdiff_t>(y) * dstLine;
    // Even rows and the final row are copied unchanged; only odd rows that have a row below them
    // are rebuilt from five rows.
    if ((y & 1) == 0 || y + 1 >= height) {
      std::memcpy(out, l2, static_cast<std::size_t>(width));
      continue;
    }
    for (int x = 0; x < width; ++x) {
      // The taps sum to 8, and +4 rounds the shift. Rows of 10, 20, 30, 40 and 50 give (-10 + 80 +
      // 60 + 160 - 50 + 4) >> 3 = 30.
      const int v = (-l0[x] + 4 * l1[x] + 2 * l2[x] + 4 * l3[x] - l4[x] + 4) >> 3;
      // The negative taps can leave the byte range. Rows of 255, 0, 0, 0 and 255 sum to -506,
      // which clamps to 0.
      out[x] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
  }
}

// Only these 8-bit planar formats pass, because DeinterlacePlane works on one byte per sample and
// at most three planes.
bool Deinterlaceable(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUV411P:
    case AV_PIX_FMT_GRAY8:
      return true;
    default:
      return false;
  }
}

// Links the filters that turn a stored picture as its display matrix says
// after `last`, which then names the last of them.
bool AddTurnFilters(AVFilterGraph *graph, const TDisplayTurn &turn, AVFilterContext *&last) {
  // The steps are linked in the order they are pushed, so mirroring always comes before any
  // rotation.
  std::vector<std::pair<const char *, const char *>> steps;
  if (turn.Mirrored) steps.emplace_back("hflip", nullptr);
  if (turn.Degrees == 90) steps.emplace_back("transpose", "dir=clock");
  if (turn.Degrees == 270) steps.emplace_back("transpose", "dir=cclock");
  // A half turn is a horizontal plus a vertical flip. Degree values other than 90, 180 and 270 add
  // no step.
  if (turn.Degrees == 180) {
    steps.emplace_back("hflip", nullptr);
    steps.emplace_back("vflip", nullptr);
  }
  // The index gives each filter a distinct label (turn0, turn1, ...) within the graph.
  int index = 0;
  for (const auto &[name, args] : steps) {
    AVFilterContext *filter = nullptr;
    const std::string label = "turn" + std::to_string(index++);
    // On failure, `last` still names the last filter that was linked, and the caller abandons the
    // graph.
    if (ff.avfilter_graph_create_filter(&filter, ff.avfilter_get_by_name(name), label.c_str(), args,
                                        nullptr, graph) < 0 ||
        ff.avfilter_link(last, 0, filter, 0) < 0)
      return false;
    last = filter;
  }
  return true;
}

}  // namespace

// Bands come from the joined part of this output's file when `join_` reports some. Otherwise the
// global pad options apply, in the order top, bottom, left, right.
TCustomFFmpeg::TBands TCustomFFmpeg::BandsOf(const OutputStreamRecord &output) const {
  if (join_)
    if (const std::optional<TBands> bands = join_->PartBands(output.fileIndex)) return *bands;
  return {options_.padTop, options_.padBottom, options_.padLeft, options_.padRight};
}

void TCustomFFmpeg::PreprocessVideoFrame(InputStreamRecord &source, AVFrame *frame) {
  // The count rises for every decoded picture, deinterlaced or not, and is handed to the hook as
  // the picture number.
  ++decodedPictures_;
  if (options_.deinterlace) {
    const auto format = static_cast<AVPixelFormat>(frame->format);
    bool done = false;
    // Pictures under three rows, or in other formats, are not deinterlaced, and the failure
    // message is logged.
    if (Deinterlaceable(format) && frame->height >= 3) {
      // The work frame is allocated once and reused. It needs new buffers on each call because the
      // move at the end leaves it empty.
      if (!deinterlaceFrame_) deinterlaceFrame_.reset(ff.av_frame_alloc());
      AVFrame *work = deinterlaceFrame_.get();
      if (work) {
        work->format = frame->format;
        work->width = frame->width;
        work->height = frame->height;
        // A buffer failure logs its own message and then also reaches the general failure message
        // below.
        if (ff.av_frame_get_buffer(work, 0) < 0) {
          Log(0, "hook buf malloc error.");
          ff.av_frame_unref(work);
          work = nullptr;
        }
      }
      if (work) {
        const AVPixFmtDescriptor *desc = ff.av_pix_fmt_desc_get(format);
        // Gray has a single plane; the other accepted formats have three.
        const int planes = format == AV_PIX_FMT_GRAY8 ? 1 : 3;
        for (int p = 0; p < planes; ++p) {
          // Chroma sizes come from the format's subsampling shifts, rounded up.
          const int w = p ? AV_CEIL_RSHIFT(frame->width, desc->log2_chroma_w) : frame->width;
          const int h = p ? AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h) : frame->height;
          DeinterlacePlane(work->data[p], work->linesize[p], frame->data[p], frame->linesize[p],
                           w, h);
        }
        // Copying the properties keeps the timestamps and other metadata of the decoded picture on
        // the new buffers.
        ff.av_frame_copy_props(work, frame);
        // The old buffers are released first; then the work frame's buffers move into `frame`,
        // which leaves the work frame empty for the next picture.
        ff.av_frame_unref(frame);
        ff.av_frame_move_ref(frame, work);
        // The picture is marked progressive, so EncodePicture passes that state on to the encoder.
        frame->interlaced_frame = 0;
        done = true;
      }
    }
    if (!done) Log(0, "Deinterlacing failed.");
  }
  // The hook sees every picture, whether deinterlacing was asked for, failed or worked.
  HookPicture(frame, HandedTime(source), decodedPictures_);
}

// A graph that converts colours names them when it cannot be made (a colour
// description the filters do not know); false either way.
bool TCustomFFmpeg::ColourConversionFailed(const OutputStreamRecord &output,
                                           const std::string &chain) {
  // The message is only set when colour conversion was asked for; the caller returns false in both
  // cases.
  if (output.convertColours)
    lastError_ = "the pictures' colours cannot be converted to the output's (" + chain + ")";
  return false;
}

bool TCustomFFmpeg::ConfigureFilters(OutputStreamRecord &output, InputStreamRecord &source) {
  const TOptionState &o = options_;
  // Any crop option is refused with a graph. EncodePicture only crops when no filters are in use.
  if (o.cropTop || o.cropBottom || o.cropLeft || o.cropRight) {
    lastError_ = "Cannot enable crop options and filters at the same time.";
    return false;
  }
  AVCodecContext *codec = output.config->codec.get();
  const AVCodecParameters *in = source.stream->codecpar;
  output.filterGraph.reset(ff.avfilter_graph_alloc());
  AVFilterGraph *graph = output.filterGraph.get();
  if (!graph) return false;
  // These scaler flags apply to scale filters the graph inserts by itself. The graph takes the
  // string copied by av_strdup.
  const std::string swsOptions = Format("flags=%d", o.swsFlags);
  graph->scale_sws_opts = ff.av_strdup(swsOptions.c_str());
  // Decoded pictures carry microsecond timestamps.
  AVRational aspect = in->sample_aspect_ratio;
  // An unknown or invalid aspect ratio is treated as square pixels.
  if (aspect.num <= 0 || aspect.den <= 0) aspect = {1, 1};
  // The time base 1/AV_TIME_BASE matches the microsecond timestamps that EncodeVideo puts on each
  // picture.
  const std::string sourceArgs =
      Format("video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=%d/%d", in->width,
             in->height, in->format, AV_TIME_BASE, aspect.num, aspect.den);
  if (ff.avfilter_graph_create_filter(&output.filterSource, ff.avfilter_get_by_name("buffer"),
                                      "src", sourceArgs.c_str(), nullptr, graph) < 0)
    return false;
  // The sink is allocated uninitialised so its pixel formats can be set before av_filter_init_str.
  AVFilterContext *sink =
      ff.avfilter_graph_alloc_filter(graph, ff.avfilter_get_by_name("buffersink"), "out");
  if (!sink) return false;
  // The sink accepts only the encoder's pixel format, so the graph must convert to it. The option
  // is set as raw bytes of a one-entry array.
  const AVPixelFormat formats[] = {codec->pix_fmt};
  if (ff.av_opt_set_bin(sink, "pix_fmts", reinterpret_cast<const std::uint8_t *>(formats),
                        sizeof formats, AV_OPT_SEARCH_CHILDREN) < 0 ||
      ff.avfilter_init_str(sink, nullptr) < 0)
    return false;
  output.filterSink = sink;
  AVFilterContext *last = output.filterSource;
  if (!AddTurnFilters(graph, output.turn, last)) return false;
  // When the turn swaps sides, the stored height becomes the shown width.
  const bool swapped = output.turn.SwapsSides();
  const int shownWidth = swapped ? in->height : in->width;
  const int shownHeight = swapped ? in->width : in->height;
  const TBands pad = BandsOf(output);
  // The inner area is the encoder size minus the bands. 720x576 with 16-row bands at top and
  // bottom gives 720x544.
  const int innerWidth = codec->width - pad.left - pad.right;
  const int innerHeight = codec->height - pad.top - pad.bottom;
  // Colour conversion scales as well; the -vfilters graph follows it.
  std::string chain = o.videoFilters;
  // The conversion chain is built for the inner size and placed before the user's -vfilters chain,
  // joined by a comma.
  if (output.convertColours) {
    const std::string colours =
        ColourConversionFilters(source.stream, codec, innerWidth, innerHeight);
    chain = chain.empty() ? colours : colours + "," + chain;
  } else if (shownWidth != innerWidth || shownHeight != innerHeight) {
    AVFilterContext *scale = nullptr;
    const std::string args = Format("w=%d:h=%d:flags=%d", innerWidth, innerHeight, o.swsFlags);
    if (ff.avfilter_graph_create_filter(&scale, ff.avfilter_get_by_name("scale"), "scale",
                                        args.c_str(), nullptr, graph) < 0 ||
        ff.avfilter_link(last, 0, scale, 0) < 0)
      return false;
    last = scale;
  }
  // The parsed chain runs from the label "in", which is `last`'s open output, to the label "out",
  // which is the sink's input.
  if (!chain.empty()) {
    FilterInOutPtr outputs(ff.avfilter_inout_alloc());
    FilterInOutPtr inputs(ff.avfilter_inout_alloc());
    if (!outputs || !inputs) return false;
    outputs->name = ff.av_strdup("in");
    outputs->filter_ctx = last;
    outputs->pad_idx = 0;
    inputs->name = ff.av_strdup("out");
    inputs->filter_ctx = sink;
    inputs->pad_idx = 0;
    const int result = ff.avfilter_graph_parse_ptr(graph, chain.c_str(),
                                                   InOutPtr(inputs), InOutPtr(outputs), nullptr);
    if (result < 0) return ColourConversionFailed(output, chain);
  } else if (ff.avfilter_link(last, 0, sink, 0) < 0) {
    return false;
  }
  if (ff.avfilter_graph_config(graph, nullptr) < 0) return ColourConversionFailed(output, chain);

  // The sink's size is only known once the graph is configured.
  const int sinkWidth = ff.av_buffersink_get_w(sink);
  const int sinkHeight = ff.av_buffersink_get_h(sink);
  const bool padded = pad.top || pad.bottom || pad.left || pad.right;
  // With padding, the graph must deliver exactly the inner size, or the bands would not fit.
  if (padded && !(sinkWidth == innerWidth && sinkHeight == innerHeight)) {
    lastError_ =
        "Cannot enable pad options and the filters which resize frame at the same time. (crop, "
        "rotate, scale, transpose, etc.)";
    return false;
  }
  // The encoder size becomes the graph's output plus the bands. 720x544 plus 16 + 16 rows gives
  // 720x576.
  codec->width = sinkWidth + pad.left + pad.right;
  codec->height = sinkHeight + pad.top + pad.bottom;
  // With filters the graph scales; the padding goes into a picture of the
  // final size.
  output.scaler.reset();
  output.videoResample = false;
  // Padding needs a picture of the final size that EncodePicture fills with the pad colour and
  // then writes the inner area into.
  if (padded) {
    output.pictureBuffer.reset(ff.av_frame_alloc());
    if (!output.pictureBuffer) return false;
    output.pictureBuffer->format = codec->pix_fmt;
    output.pictureBuffer->width = codec->width;
    output.pictureBuffer->height = codec->height;
    if (ff.av_frame_get_buffer(output.pictureBuffer.get(), 0) < 0) return false;
  }
  return true;
}

// A picture whose size or format changed in the middle of the stream (as
// damage or a new sequence header makes them) is scaled to what the stream
// was set up for; null when that fails.
AVFrame *TCustomFFmpeg::ConformPicture(OutputStreamRecord &output, AVFrame *frame) {
  // A picture that matches the stream's setup is returned as it is, with no copy.
  if (frame->width == output.inputWidth && frame->height == output.inputHeight &&
      frame->format == output.inputFormat)
    return frame;
  const auto target = static_cast<AVPixelFormat>(output.inputFormat);
  // The cached-context call reuses the old scaler when the parameters match and replaces it
  // otherwise. The release hands over ownership, and the reset takes the result back.
  output.conformScaler.reset(ff.sws_getCachedContext(
      output.conformScaler.release(), frame->width, frame->height,
      static_cast<AVPixelFormat>(frame->format), output.inputWidth, output.inputHeight, target,
      options_.swsFlags, nullptr, nullptr, nullptr));
  if (!output.conformScaler) return nullptr;
  if (!output.conformedFrame) output.conformedFrame.reset(ff.av_frame_alloc());
  AVFrame *conformed = output.conformedFrame.get();
  if (!conformed) return nullptr;
  // The conformed frame is reused; its previous buffers are dropped before new ones of the target
  // size are allocated.
  ff.av_frame_unref(conformed);
  conformed->format = target;
  conformed->width = output.inputWidth;
  conformed->height = output.inputHeight;
  // The copied properties keep the timestamps of the original picture. The result stays owned by
  // `output.conformedFrame`.
  if (ff.av_frame_get_buffer(conformed, 0) < 0 || ff.av_frame_copy_props(conformed, frame) < 0)
    return nullptr;
  ff.sws_scale(output.conformScaler.get(), frame->data, frame->linesize, 0, frame->height,
               conformed->data, conformed->linesize);
  return conformed;
}

void TCustomFFmpeg::EncodeVideo(OutputStreamRecord &output, InputStreamRecord &source,
                                AVFrame *decoded) {
  AVFrame *frame = ConformPicture(output, decoded);
  // With -xerror the failure ends the run; otherwise the picture is logged and skipped.
  if (!frame) {
    if (options_.exitOnError)
      throw FFmpegException("Cannot get resampling context", source.fileIndex);
    Log(0, "Cannot get resampling context");
    return;
  }
  if (!output.filterGraph) {
    EncodePicture(output, source, frame);
    return;
  }
  // Through the graph; the source keeps microsecond timestamps.
  const std::int64_t pts = frame->pts;
  frame->pts = HandedTime(source);
  const int added = ff.av_buffersrc_add_frame_flags(output.filterSource, frame,
                                                    AV_BUFFERSRC_FLAG_KEEP_REF);
  frame->pts = pts;
  if (added < 0)
    throw FFmpegException(output.convertColours
                              ? "Error while converting the pictures' colours to the output's"
                              : "Error while feeding the filtergraph",
                          source.fileIndex);
  if (!output.filteredFrame) output.filteredFrame.reset(ff.av_frame_alloc());
  AVFrame *filtered = output.filteredFrame.get();
  if (!filtered) throw FFmpegException("av_malloc fail");
  // One input picture may release none, one or several filtered pictures; all that are ready are
  // encoded now.
  while (ff.av_buffersink_get_frame(output.filterSink, filtered) >= 0) {
    const FrameContentsGuard encoded(filtered);
    AVCodecContext *enc = output.config->codec.get();
    // A joined part after the first keeps the shape the encoder was opened with.
    if (filtered->sample_aspect_ratio.num > 0 && !SharesFirstPartEncoder(output))
      enc->sample_aspect_ratio = filtered->sample_aspect_ratio;
    EncodePicture(output, source, filtered);
  }
}

void TCustomFFmpeg::EncodePicture(OutputStreamRecord &output, InputStreamRecord &source,
                                  AVFrame *frame) {
  AVCodecContext *enc = output.config->codec.get();
  // The encoder's tick in seconds: 1/25 gives 0.04.
  const double tb = av_q2d(enc->time_base);
  const double t = GetSyncTime(output, options_.startTime);
  const int vsync = options_.videoSync;
  int copies = 1;
  int gap = 0;  // output pictures before this one that the last one fills
  // vsync 0 passes times through. vsync > 0 forces a constant rate, and the automatic negative
  // value does so only when a tick is longer than 1 ms, so 1/25 qualifies and 1/90000 does not.
  const bool constantRate = vsync > 0 || (vsync != 0 && tb > 0.001);
  if (constantRate) {
    // vdelta counts ticks between the picture's sync time and the next output slot. With t = 1.2
    // s, a tick of 0.04 and syncPts = 28, it is 30 - 28 = 2.
    const double vdelta = t / tb - static_cast<double>(output.syncPts);
    // Variable timing applies for vsync 2, or in automatic mode when the muxer allows a variable
    // frame rate.
    const bool variable =
        vsync == 2 || (vsync < 0 && (output.file->context->oformat->flags & AVFMT_VARIABLE_FPS));
    // The picture's length is passed in ticks: 0.04 s at a 0.04 tick is 1.
    const TPictureSlot place = PlacePicture(vdelta, PictureLength(source, frame) / tb);
    // A dropped picture is still counted below and then returns, since copies stays 0 through the
    // limit check.
    if (place.Dropped) {
      copies = 0;
    } else if (variable) {
      // Pictures keep their times: a gap before this one stays a gap.
      output.syncPts += place.Slot;
    } else if (place.Slot > 0) {
      // A gap before it is filled with the last picture.
      if (output.lastPicture && output.lastPicture->buf[0])
        gap = static_cast<int>(place.Slot);
      else
        copies = static_cast<int>(place.Slot) + 1;
    }
    // The duplicate counter adds only the extra copies of this picture; the log also includes the
    // gap that repeats of the last picture fill.
    if (copies == 0) {
      ++droppedFrames_;
      if (options_.verbose > 2) Log(1, "*** drop!");
    } else if (copies + gap > 1) {
      duplicatedFrames_ += copies - 1;
      if (options_.verbose > 2) Log(1, Format("*** %d dup!", copies + gap - 1));
    }
  } else {
    // Without a constant rate, the picture simply takes the tick nearest its sync time: 1.21 s at
    // 0.04 gives 30.
    output.syncPts = static_cast<std::int64_t>(std::nearbyint(t / tb));
  }
  // The frame limit is -vframes, tightened to the exact end when ExactEnd gives a non-negative
  // one.
  std::int64_t frameLimit = options_.videoFrames;
  if (const std::int64_t end = ExactEnd(output, enc->time_base); end >= 0)
    frameLimit = std::min(frameLimit, end);
  // Repeats are capped at the frames left. A limit of 100 with frameNumber 98 and a gap of 5
  // repeats 2.
  if (gap > 0) RepeatLastPicture(output, static_cast<int>(std::min<std::int64_t>(gap, frameLimit - output.frameNumber)));
  // The copies are capped the same way, measured after any repeats; a zero or negative room ends
  // the call here.
  copies = static_cast<int>(std::min<std::int64_t>(copies, frameLimit - output.frameNumber));
  if (copies <= 0) return;

  const TOptionState &o = options_;
  // Crop: a view of the decoded picture without its bands.
  AVFrame *formatted = frame;
  // Cropping only happens without a graph. It takes a new reference and moves its data pointers,
  // so no pixels are copied.
  if (output.videoCrop && !filtersInUse_) {
    if (!output.cropFrame) output.cropFrame.reset(ff.av_frame_alloc());
    AVFrame *crop = output.cropFrame.get();
    bool cropped = crop && ff.av_frame_ref(crop, frame) >= 0;
    if (cropped) {
      crop->crop_top = static_cast<std::size_t>(o.cropTop);
      crop->crop_bottom = static_cast<std::size_t>(o.cropBottom);
      crop->crop_left = static_cast<std::size_t>(o.cropLeft);
      crop->crop_right = static_cast<std::size_t>(o.cropRight);
      cropped = ff.av_frame_apply_cropping(crop, AV_FRAME_CROP_UNALIGNED) >= 0;
      // If cropping fails, the reference is dropped so the reused crop frame stays empty.
      if (!cropped) ff.av_frame_unref(crop);
    }
    if (!cropped) {
      if (o.exitOnError) throw FFmpegException("error cropping picture", source.fileIndex);
      Log(0, "error cropping picture");
      return;
    }
    formatted = crop;
  }
  // Only the crop frame's reference is released at the end, never the caller's picture.
  const FrameContentsGuard cropRelease(formatted != frame ? formatted : nullptr);

  AVFrame *final = formatted;
  // Scaling needs a scaler, resampling turned on and no graph in use.
  const bool scale = output.videoResample && !filtersInUse_ && output.scaler;
  if (output.videoPad || scale) {
    AVFrame *picture = output.pictureBuffer.get();
    // The padded picture is reused for every call; making it writable keeps the encoder or the
    // kept last picture from seeing it change if they still hold it.
    if (!picture || ff.av_frame_make_writable(picture) < 0)
      throw FFmpegException("Cannot allocate temp picture, check pix fmt");
    // Without padding, the inner area starts at the picture's own planes.
    std::uint8_t *inner[4] = {picture->data[0], picture->data[1], picture->data[2],
                              picture->data[3]};
    if (output.videoPad) {
      // The inner area starts padTop rows and padLeft columns into the picture; offsets that break
      // the subsampling fail here.
      if (!OffsetPlanes(picture, output.padTop, output.padLeft, inner)) {
        if (o.exitOnError) throw FFmpegException("error padding picture");
        Log(0, "error padding picture");
        return;
      }
      // The whole picture is painted before the inner area is written, so only the bands keep the
      // colour.
      FillPicture(picture, o.padColor);
    }
    if (scale) {
      ff.sws_scale(output.scaler.get(), formatted->data, formatted->linesize, 0,
                   formatted->height, inner, picture->linesize);
    } else {
      // An unscaled copy uses the cropped picture's own size, which must then equal the inner
      // area.
      CopyInto(inner, picture->linesize, formatted);
    }
    final = picture;
  }

  // Interlaced coding flags come from the video codec template, not from the open encoder.
  const AVCodecContext *videoTemplate = CodecTemplate(AVMEDIA_TYPE_VIDEO);
  const bool interlacedCoding =
      videoTemplate && (videoTemplate->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME));
  const bool preview = PreviewSwitchedOn();
  if (!output.encodeFrame) output.encodeFrame.reset(ff.av_frame_alloc());
  AVFrame *picture = output.encodeFrame.get();
  if (!picture) throw FFmpegException("av_malloc fail");
  int frameSize = 0;
  // Each copy is sent as a new reference to the same pixels; a stop request ends the loop between
  // copies.
  for (int copy = 0; copy < copies && !runControl_.StopRequested(); ++copy) {
    if (ff.av_frame_ref(picture, final) < 0) throw FFmpegException("av_malloc fail");
    picture->interlaced_frame = frame->interlaced_frame;
    if (interlacedCoding)
      picture->top_field_first = o.topFieldFirst == -1 ? frame->top_field_first : o.topFieldFirst;
    // -sameq hands on the decoder's picture quality when it reports one.
    const float quality = o.sameQuality ? HandedQuality(source) : -1;
    if (quality > 0)
      picture->quality = static_cast<int>(std::lround(quality * FF_QP2LAMBDA));
    else
      picture->quality = enc->global_quality;
    // Without a motion estimation threshold, the picture type is cleared so the encoder chooses
    // it.
    if (!o.meThreshold) picture->pict_type = AV_PICTURE_TYPE_NONE;
    picture->pts = output.syncPts;
    picture->sample_aspect_ratio = enc->sample_aspect_ratio;
    const int sent = ff.avcodec_send_frame(enc, picture);
    if (sent < 0) {
      ff.av_frame_unref(picture);
      throw FFmpegException("Video encoding failed");
    }
    // A reference to the last picture sent is kept only at a constant rate, the one path that
    // fills gaps with it.
    if (constantRate) {
      if (!output.lastPicture) output.lastPicture.reset(ff.av_frame_alloc());
      if (!output.lastPicture) throw FFmpegException("av_malloc fail");
      ff.av_frame_unref(output.lastPicture.get());
      if (ff.av_frame_ref(output.lastPicture.get(), picture) < 0) throw FFmpegException("av_malloc fail");
    }
    // A positive result is taken as this picture's size in bytes for the statistics line.
    const std::int64_t written = WriteEncodedPackets(output, false);
    // The preview shows the picture as encoded, with its encoder time stamp.
    if (preview) PreviewPicture(picture, enc, decodedPictures_);
    ff.av_frame_unref(picture);
    // Each copy takes the next tick and frame number, so duplicates get consecutive timestamps.
    ++output.syncPts;
    ++output.frameNumber;
    // The statistics line counts this picture and ends at its end.
    if (written > 0) {
      frameSize = static_cast<int>(written);
      if (options_.vstatsFileName) WriteVideoStats(output, frameSize);
    }
  }
}

void TCustomFFmpeg::WriteVideoStats(OutputStreamRecord &output, int frameSize) {
  // The file opens on the first call, truncating any earlier content, and stays open for later
  // pictures.
  if (!videoStatsFile_) {
    const std::string &name = *options_.vstatsFileName;
    videoStatsFile_.reset(std::fopen(name.c_str(), "w"));
    if (!videoStatsFile_) throw FFmpegException("fopen fail: " + name);
  }
  AVCodecContext *enc = output.config->codec.get();
  if (enc->codec_type != AVMEDIA_TYPE_VIDEO) return;
  std::FILE *file = videoStatsFile_.get();
  std::fprintf(file, "frame= %5d q= %2.1f ", output.frameNumber, output.quality);
  // PSNR = -10 log10(error / (w * h * 255²)); an error of w * h * 255² / 100 gives 20 dB.
  if (enc->flags & AV_CODEC_FLAG_PSNR)
    std::fprintf(file, "PSNR= %6.2f ",
                 -10.0 * std::log10(static_cast<double>(output.lastError) /
                                    (static_cast<double>(enc->width) * enc->height * 255.0 * 255.0)));
  std::fprintf(file, "f_size= %6d ", frameSize);
  const double tb = av_q2d(enc->time_base);
  // The time is at least 0.01 s, so the average never divides by zero.
  const double time = std::max(0.01, static_cast<double>(output.syncPts) * tb);
  // The picture's rate in kbit/s: 5000 bytes at a 0.04 s tick gives 40000 / 0.04 / 1000 = 1000.
  const double bitRate = frameSize * 8 / tb / 1000.0;
  // The average uses all video bytes so far over the time reached.
  const double average = static_cast<double>(videoBytes_) * 8 / time / 1000.0;
  std::fprintf(file, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
               static_cast<double>(videoBytes_) / 1024, time, bitRate, average);
  // The stored picture type prints as one letter, such as I, P or B.
  std::fprintf(file, "type= %c\n", ff.av_get_picture_type_char(
                                       static_cast<AVPictureType>(output.lastPictType)));
}

}  // namespace velmora
