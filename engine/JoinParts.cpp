// A join's parts and the hand-over between them. Each part can have its own
// bands around its pictures and an exact length: at its end every stream is
// filled or cut to that length, so the next part begins with its pictures
// and sound together. A part whose input lacks a kind of stream gets silence
// or black pictures.
#include "engine/JoinParts.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/FormatText.h"
#include "libav/FFmpegException.h"
#include "libav/FFmpegLoader.h"

namespace velmora {

namespace {

constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

AVMediaType TypeOf(const OutputStreamRecord &output) { return output.config->codec->codec_type; }

// A black picture of the encoder's size and format as the latest picture.
void SetBlackPicture(OutputStreamRecord &output) {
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

}  // namespace

int TJoinParts::PartCount() const { return static_cast<int>(engine_.inputs_.size()); }

std::span<OutputStreamRecord> TJoinParts::PartRecords(RunState &run, int part) const {
  const std::size_t first = static_cast<std::size_t>(part) * partSize_;
  if (first >= run.outputStreams.size()) return {};
  return std::span<OutputStreamRecord>(run.outputStreams)
      .subspan(first, std::min<std::size_t>(partSize_, run.outputStreams.size() - first));
}

std::optional<TJoinParts::TBands> TJoinParts::PartBands(int part) const {
  if (part < 0 || part >= PartCount() || !engine_.inputs_[part]->joinPadSet) return std::nullopt;
  const std::array<int, 4> &pad = engine_.inputs_[part]->joinPad;
  return TBands{pad[0], pad[1], pad[2], pad[3]};
}

std::int64_t TJoinParts::PartEnd(int part, AVRational unit) const {
  if (part < 0 || part >= static_cast<int>(ends_.size())) return -1;
  const std::int64_t end = ends_[part];
  if (end < 0) return -1;
  return ff.av_rescale_q_rnd(end, unit_, unit, AV_ROUND_NEAR_INF);
}

void TJoinParts::PrepareRun(int partSize) {
  partSize_ = partSize;
  current_ = 0;
  ends_.clear();
  readEndsUs_.assign(engine_.inputs_.size(), -1);
  unit_ = kMicroseconds;
  drained_ = false;
}

int TJoinParts::ChooseSource(RunState &run, OutputStreamRecord &record) const {
  const AVMediaType type = TypeOf(record);
  const bool copy = record.config->streamCopy;
  const int part = record.fileIndex;
  // A join takes no cover picture of a sound file for its pictures.
  auto usable = [&](const InputStreamRecord &input) {
    return input.stream->codecpar->codec_type == type &&
           TCustomFFmpeg::AutomaticChoiceTakes(input.stream, input.forcedDecoder, copy) &&
           !(input.stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
  };
  const int source = engine_.FirstAcceptable(run, [&](const InputStreamRecord &input) {
    return input.unmapped && input.fileIndex == part && usable(input);
  });
  if (source >= 0 || copy) return source;
  for (std::size_t i = 0; i < run.inputStreams.size(); ++i) {
    if (!usable(run.inputStreams[i])) continue;
    record.fillOnly = true;
    return static_cast<int>(i);
  }
  return -1;
}

void TJoinParts::ComputeEnds(const RunState &run) {
  ends_.assign(engine_.inputs_.size(), -1);
  // Parts of a picture stream are whole pictures long.
  unit_ = kMicroseconds;
  for (int n = 0; n < partSize_; ++n) {
    const OutputStreamRecord &output = run.outputStreams[n];
    if (output.encodingNeeded && TypeOf(output) == AVMEDIA_TYPE_VIDEO) {
      unit_ = output.config->codec->time_base;
      break;
    }
  }
  std::int64_t end = 0;
  for (std::size_t j = 0; j < engine_.inputs_.size(); ++j) {
    const std::int64_t length = engine_.inputs_[j]->joinDurationUs;
    if (length <= 0) break;
    end += ff.av_rescale_q_rnd(length, kMicroseconds, unit_, AV_ROUND_NEAR_INF);
    ends_[j] = end;
  }
}

void TJoinParts::ClosePart(RunState &run, int part) {
  for (OutputStreamRecord &output : PartRecords(run, part)) {
    if (!output.encodingNeeded) continue;
    if (TypeOf(output) == AVMEDIA_TYPE_VIDEO) {
      // A part without pictures shows black, not the last part's end.
      if (output.fillOnly) SetBlackPicture(output);
      engine_.FillPicturesToExactEnd(output);
    } else if (TypeOf(output) == AVMEDIA_TYPE_AUDIO) {
      engine_.EndSoundPart(output);
    }
  }
}

void TJoinParts::CarryToNextPart(RunState &run, int part) {
  const std::span<OutputStreamRecord> done = PartRecords(run, part);
  const std::span<OutputStreamRecord> next = PartRecords(run, part + 1);
  for (std::size_t n = 0; n < done.size() && n < next.size(); ++n) {
    next[n].syncPts = done[n].syncPts;
    next[n].frameNumber = done[n].frameNumber;
    next[n].samplesEncoded = done[n].samplesEncoded;
    next[n].quality = done[n].quality;
    if (!done[n].encodingNeeded) continue;
    // Sound shorter than an encoder frame waits for the next part's sound.
    std::swap(next[n].fifo, done[n].fifo);
    // A gap at the start of the next part shows this part's last picture.
    if (!next[n].fillOnly) next[n].lastPicture = std::move(done[n].lastPicture);
  }
}

void TJoinParts::Drain(RunState &run) {
  if (drained_) return;
  drained_ = true;
  for (OutputStreamRecord &output : PartRecords(run, current_)) {
    if (!output.encodingNeeded) continue;
    if (TypeOf(output) == AVMEDIA_TYPE_AUDIO) {
      engine_.FlushAudioBuffer(output);
      engine_.WriteEncodedPackets(output, true);
    } else if (TypeOf(output) == AVMEDIA_TYPE_VIDEO) {
      if (output.fillOnly && !engine_.runControl_.StopRequested()) SetBlackPicture(output);
      engine_.FillPicturesToExactEnd(output);
      engine_.WriteEncodedPackets(output, true);
    }
  }
}

void TJoinParts::EndInput(RunState &run, int part) {
  const InputFileRecord &file = run.files[part];
  for (int s = 0; s < file.streamCount; ++s) {
    InputStreamRecord &input = run.inputStreams[file.firstStream + s];
    if (!input.decodingNeeded) continue;
    engine_.DecodePacket(run, input, nullptr);
    input.flushed = true;
    // A join of many sources would otherwise keep every one's buffers and
    // threads.
    engine_.CloseDecoder(input);
  }
  // Where the part's content really ends, for the outputs' side.
  readEndsUs_[part] = engine_.DecodedEndUs(run, part);
}

void TJoinParts::EndAtWhatWasRead(RunState &run, int part) {
  if (engine_.options_.failUndecodable) engine_.CheckDecodedStreams(run, part);
  const std::int64_t startUs = part == 0 ? 0 : PartEnd(part - 1, kMicroseconds);
  const std::int64_t readEnd = readEndsUs_[part];
  if (startUs < 0 || readEnd < 0) return;
  const std::int64_t read = std::max<std::int64_t>(readEnd - startUs, 0);
  engine_.readLengthsUs_[part] = read;
  if (ends_[part] < 0) return;
  // A part whose input holds clearly less than its stated length ends where
  // its content ends; the parts after it move up.
  const std::int64_t start = part == 0 ? 0 : ends_[part - 1];
  const std::int64_t stated = ends_[part] - start;
  const std::int64_t held = ff.av_rescale_q_rnd(read, kMicroseconds, unit_, AV_ROUND_NEAR_INF);
  const std::int64_t margin = ff.av_rescale_q(TCustomFFmpeg::kShortReadUs, kMicroseconds, unit_);
  if (held >= stated - margin) return;
  const std::int64_t missing = stated - held;
  for (std::size_t k = part; k < ends_.size() && ends_[k] >= 0; ++k) ends_[k] -= missing;
  if (engine_.options_.verbose >= 0)
    engine_.Log(1, Format("%s holds %.2f s of pictures and sound where it says %.2f s: its part "
                          "ends there",
                          engine_.inputs_[part]->fileName.c_str(), read / 1e6,
                          ff.av_rescale_q(stated, unit_, kMicroseconds) / 1e6));
}

void TJoinParts::OpenDecoders(RunState &run, int part) {
  const InputFileRecord &file = run.files[part];
  for (int s = 0; s < file.streamCount; ++s) {
    InputStreamRecord &input = run.inputStreams[file.firstStream + s];
    if (input.decodingNeeded) engine_.OpenDecoder(input);
  }
}

void TJoinParts::EndOutputs(RunState &run, int part) {
  EndAtWhatWasRead(run, part);
  if (LastPart(part)) {
    Drain(run);
    run.loopEnded = true;
    return;
  }
  ClosePart(run, part);
  // The next input starts where this part ends: its exact end, or where the
  // furthest of its streams got.
  std::int64_t startUs = PartEnd(part, kMicroseconds);
  if (startUs < 0) {
    double clock = 0;
    for (const OutputStreamRecord &output : PartRecords(run, part))
      clock = std::max(clock, engine_.OutputClock(output));
    startUs = std::llround(clock * 1000000.0);
  }
  CarryToNextPart(run, part);
  engine_.inputs_[part + 1]->tsOffset += startUs;
  // A stream whose packets carry no time stamps (a raw picture stream) is
  // timed from its first frame on: that frame comes at the part's start.
  const InputFileRecord &next = run.files[part + 1];
  for (int s = 0; s < next.streamCount; ++s) {
    InputStreamRecord &input = run.inputStreams[next.firstStream + s];
    input.pts = startUs;
    input.nextPts = AV_NOPTS_VALUE;
  }
  current_ = part + 1;
}

void TJoinParts::HandOver(RunState &run) {
  const int part = current_;
  EndInput(run, part);
  EndOutputs(run, part);
  if (!run.loopEnded) OpenDecoders(run, part + 1);
}

}  // namespace velmora
