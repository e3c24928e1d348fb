// Join mode: the inputs are read one after another into one set of
// encoders, each input a part (segment) of the output with output stream
// records of its own. Each part can have its own bands around its pictures
// and an exact length: at its end every stream is filled or cut to that
// length, so the next part begins with its pictures and sound together.
// A part whose input lacks a kind of stream gets silence or black pictures.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/CustomFFmpeg.h"
#include "engine/RunState.h"
#include "libav/FFmpegException.h"
#include "libav/FFmpegLoader.h"

namespace velmora {

namespace {
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

AVMediaType TypeOf(const OutputStreamRecord &output) { return output.config->codec->codec_type; }
}  // namespace

TCustomFFmpeg::TBands TCustomFFmpeg::BandsOf(const OutputStreamRecord &output) const {
  if (joinMode_ && output.fileIndex < static_cast<int>(inputs_.size()) &&
      inputs_[output.fileIndex]->joinPadSet) {
    const std::array<int, 4> &pad = inputs_[output.fileIndex]->joinPad;
    return {pad[0], pad[1], pad[2], pad[3]};
  }
  return {options_.padTop, options_.padBottom, options_.padLeft, options_.padRight};
}

void TCustomFFmpeg::ComputeSegmentEnds(RunState &run) const {
  run.segmentEnds.assign(inputs_.size(), -1);
  if (!joinMode_) return;
  // Parts of a picture stream are whole pictures long.
  run.segmentUnit = kMicroseconds;
  for (int n = 0; n < run.segmentSize; ++n) {
    const OutputStreamRecord &output = run.outputStreams[n];
    if (output.encodingNeeded && TypeOf(output) == AVMEDIA_TYPE_VIDEO) {
      run.segmentUnit = output.config->codec->time_base;
      break;
    }
  }
  std::int64_t end = 0;
  for (std::size_t j = 0; j < inputs_.size(); ++j) {
    const std::int64_t length = inputs_[j]->joinDurationUs;
    if (length <= 0) break;
    end += ff.av_rescale_q_rnd(length, kMicroseconds, run.segmentUnit, AV_ROUND_NEAR_INF);
    run.segmentEnds[j] = end;
  }
}

std::int64_t TCustomFFmpeg::SegmentEnd(int segment, AVRational unit) const {
  if (!run_ || segment < 0 || segment >= static_cast<int>(run_->segmentEnds.size())) return -1;
  const std::int64_t end = run_->segmentEnds[segment];
  if (end < 0) return -1;
  return ff.av_rescale_q_rnd(end, run_->segmentUnit, unit, AV_ROUND_NEAR_INF);
}

bool TCustomFFmpeg::LastSegment(const OutputStreamRecord &output) const {
  return output.fileIndex + 1 >= static_cast<int>(inputs_.size());
}

void TCustomFFmpeg::SetBlackPicture(OutputStreamRecord &output) {
  const AVCodecContext *enc = output.config->codec.get();
  if (!output.lastPicture) output.lastPicture.reset(ff.av_frame_alloc());
  AVFrame *picture = output.lastPicture.get();
  if (!picture) throw FFmpegException("av_malloc fail");
  ff.av_frame_unref(picture);
  picture->format = enc->pix_fmt;
  picture->width = enc->width;
  picture->height = enc->height;
  if (ff.av_frame_get_buffer(picture, 0) < 0) throw FFmpegException("av_malloc fail");
  const AVPixFmtDescriptor *desc = ff.av_pix_fmt_desc_get(enc->pix_fmt);
  // Full-range formats have their black at 0, the others at 16.
  const bool fullRange = desc && std::string_view(desc->name).starts_with("yuvj");
  std::ptrdiff_t lines[4];
  for (int i = 0; i < 4; ++i) lines[i] = picture->linesize[i];
  ff.av_image_fill_black(picture->data, lines, enc->pix_fmt,
                         fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG, enc->width,
                         enc->height);
  picture->sample_aspect_ratio = enc->sample_aspect_ratio;
}

void TCustomFFmpeg::CloseSegment(RunState &run, int segment) {
  const int first = segment * run.segmentSize;
  for (int n = first; n < first + run.segmentSize; ++n) {
    OutputStreamRecord &output = run.outputStreams[n];
    if (!output.encodingNeeded) continue;
    if (TypeOf(output) == AVMEDIA_TYPE_VIDEO) {
      // A part without pictures shows black, not the last part's end.
      if (output.fillOnly) SetBlackPicture(output);
      FillPicturesToExactEnd(output);
    } else if (TypeOf(output) == AVMEDIA_TYPE_AUDIO) {
      EndSoundPart(output);
    }
  }
}

void TCustomFFmpeg::CarryToNextSegment(RunState &run, int segment) {
  const int first = segment * run.segmentSize;
  for (int n = first; n < first + run.segmentSize; ++n) {
    OutputStreamRecord &done = run.outputStreams[n];
    OutputStreamRecord &next = run.outputStreams[n + run.segmentSize];
    next.syncPts = done.syncPts;
    next.frameNumber = done.frameNumber;
    next.samplesEncoded = done.samplesEncoded;
    next.quality = done.quality;
    if (!done.encodingNeeded) continue;
    // Sound shorter than an encoder frame waits for the next part's sound.
    std::swap(next.fifo, done.fifo);
    // A gap at the start of the next part shows this part's last picture.
    if (!next.fillOnly) next.lastPicture = std::move(done.lastPicture);
  }
}

void TCustomFFmpeg::DrainSegment(RunState &run, int segment) {
  if (run.segmentsDrained) return;
  run.segmentsDrained = true;
  const int first = segment * run.segmentSize;
  const int total = static_cast<int>(run.outputStreams.size());
  for (int n = first; n < first + run.segmentSize && n < total; ++n) {
    OutputStreamRecord &output = run.outputStreams[n];
    if (!output.encodingNeeded) continue;
    if (TypeOf(output) == AVMEDIA_TYPE_AUDIO) {
      FlushAudioBuffer(output);
      WriteEncodedPackets(output, true);
    } else if (TypeOf(output) == AVMEDIA_TYPE_VIDEO) {
      if (output.fillOnly && !runControl_.StopRequested()) SetBlackPicture(output);
      FillPicturesToExactEnd(output);
      WriteEncodedPackets(output, true);
    }
  }
}

void TCustomFFmpeg::EndSegmentInput(RunState &run, int segment) {
  const InputFileRecord &file = run.files[segment];
  for (int s = 0; s < file.streamCount; ++s) {
    InputStreamRecord &input = run.inputStreams[file.firstStream + s];
    if (!input.decodingNeeded) continue;
    DecodePacket(run, input, nullptr);
    input.flushed = true;
    // Only the part being read holds decoders: a join of many sources
    // would otherwise keep every one's buffers and threads.
    CloseDecoder(input);
  }
}

void TCustomFFmpeg::OpenSegmentDecoders(RunState &run, int segment) {
  const InputFileRecord &file = run.files[segment];
  for (int s = 0; s < file.streamCount; ++s) {
    InputStreamRecord &input = run.inputStreams[file.firstStream + s];
    if (input.decodingNeeded) OpenDecoder(input);
  }
}

void TCustomFFmpeg::EndSegmentOutputs(RunState &run, int segment) {
  if (segment + 1 >= static_cast<int>(inputs_.size())) {
    DrainSegment(run, segment);
    run.loopEnded = true;
    return;
  }
  CloseSegment(run, segment);
  // The next input starts where this part ends: its exact end, or where the
  // furthest of its streams got.
  std::int64_t startUs = SegmentEnd(segment, kMicroseconds);
  if (startUs < 0) {
    double clock = 0;
    const int first = segment * run.segmentSize;
    for (int n = first; n < first + run.segmentSize; ++n)
      clock = std::max(clock, OutputClock(run.outputStreams[n]));
    startUs = std::llround(clock * 1000000.0);
  }
  CarryToNextSegment(run, segment);
  inputs_[segment + 1]->tsOffset += startUs;
  // A stream whose packets carry no time stamps (a raw picture stream) is
  // timed from its first frame on: that frame comes at the part's start.
  const InputFileRecord &next = run.files[segment + 1];
  for (int s = 0; s < next.streamCount; ++s) {
    InputStreamRecord &input = run.inputStreams[next.firstStream + s];
    input.pts = startUs;
    input.nextPts = AV_NOPTS_VALUE;
  }
  run.currentInput = segment + 1;
}

void TCustomFFmpeg::HandOverSegment(RunState &run, int segment) {
  EndSegmentInput(run, segment);
  EndSegmentOutputs(run, segment);
  if (!run.loopEnded) OpenSegmentDecoders(run, segment + 1);
}

}  // namespace velmora
