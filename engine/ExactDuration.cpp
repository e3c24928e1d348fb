// -exact_duration: an output whose every encoded stream lasts exactly the
// -t duration, so that outputs made one after another can be joined without
// their sound drifting from their pictures. With a picture the duration is
// rounded to whole pictures and the sound follows it to the sample. An input
// that holds clearly less than the duration (cut short, damaged) ends the
// output where its content ends: a frozen picture and silence would pass
// off what is missing as part of the file. What was read of each input is
// kept for whoever ran the engine.
#include <algorithm>
#include <climits>
#include <limits>

#include "engine/CustomFFmpeg.h"
#include "engine/FormatText.h"
#include "engine/JoinParts.h"
#include "engine/RunState.h"
#include "libav/FFmpegException.h"
#include "libav/FFmpegLoader.h"

namespace velmora {

namespace {
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};
}  // namespace

std::int64_t TCustomFFmpeg::ExactEnd(const OutputStreamRecord &output, AVRational unit) const {
  if (join_) return join_->PartEnd(output.fileIndex, unit);
  if (!options_.exactDuration || !run_ ||
      options_.recordingTime == std::numeric_limits<std::int64_t>::max())
    return -1;
  // An input cut short ends the output where its content ends.
  const std::int64_t length = shortEndUs_ >= 0 ? shortEndUs_ : options_.recordingTime;
  for (const OutputStreamRecord &output : run_->outputStreams) {
    if (!output.encodingNeeded || output.config->codec->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    const AVRational picture = output.config->codec->time_base;
    const std::int64_t pictures =
        ff.av_rescale_q_rnd(length, kMicroseconds, picture, AV_ROUND_NEAR_INF);
    return ff.av_rescale_q_rnd(pictures, picture, unit, AV_ROUND_NEAR_INF);
  }
  return ff.av_rescale_q_rnd(length, kMicroseconds, unit, AV_ROUND_NEAR_INF);
}

void TCustomFFmpeg::FillPicturesToExactEnd(OutputStreamRecord &output) {
  const std::int64_t end = ExactEnd(output, output.config->codec->time_base);
  if (end > output.frameNumber)
    RepeatLastPicture(output,
                      static_cast<int>(std::min<std::int64_t>(end - output.frameNumber, INT_MAX)));
}

void TCustomFFmpeg::RepeatLastPicture(OutputStreamRecord &output, int count) {
  AVCodecContext *enc = output.config->codec.get();
  AVFrame *last = output.lastPicture.get();
  if (count <= 0 || !last || !last->buf[0]) return;
  if (!output.encodeFrame) output.encodeFrame.reset(ff.av_frame_alloc());
  AVFrame *picture = output.encodeFrame.get();
  if (!picture) throw FFmpegException("av_malloc fail");
  for (int i = 0; i < count && !runControl_.StopRequested(); ++i) {
    if (ff.av_frame_ref(picture, last) < 0) throw FFmpegException("av_malloc fail");
    picture->pts = output.syncPts;
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    const int sent = ff.avcodec_send_frame(enc, picture);
    ff.av_frame_unref(picture);
    if (sent < 0) throw FFmpegException("Video encoding failed");
    WriteEncodedPackets(output, false);
    ++output.syncPts;
    ++output.frameNumber;
    ++duplicatedFrames_;
  }
}

std::int64_t TCustomFFmpeg::DecodedEndUs(const RunState &run, int fileIndex) const {
  std::int64_t end = -1;
  for (const InputStreamRecord &input : run.inputStreams) {
    const AVMediaType type = input.stream->codecpar->codec_type;
    if (input.fileIndex != fileIndex || !input.decodingNeeded || input.framesDecoded == 0 ||
        (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) ||
        input.nextPts == AV_NOPTS_VALUE)
      continue;
    end = std::max(end, input.nextPts);
  }
  return end;
}

bool TCustomFFmpeg::DecodesInput(const RunState &run, int fileIndex) const {
  for (const InputStreamRecord &input : run.inputStreams) {
    const AVMediaType type = input.stream->codecpar->codec_type;
    if (input.fileIndex == fileIndex && input.decodingNeeded &&
        (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO))
      return true;
  }
  return false;
}

void TCustomFFmpeg::NoteWhatWasRead(const RunState &run) {
  for (std::size_t f = 0; f < inputs_.size() && f < readLengthsUs_.size(); ++f) {
    if (!run.files[f].endOfFile) continue;
    readLengthsUs_[f] = DecodedEndUs(run, static_cast<int>(f));
  }
  // The first input is the one an exact duration measures (others may be
  // generators that fill what it lacks).
  if (!options_.exactDuration || readLengthsUs_.empty() ||
      options_.recordingTime == std::numeric_limits<std::int64_t>::max())
    return;
  const std::int64_t read = readLengthsUs_[0];
  if (read < 0 || read >= options_.recordingTime - kShortReadUs) return;
  shortEndUs_ = read;
  if (options_.verbose >= 0)
    Log(1, Format("%s holds %.2f s of pictures and sound where it says %.2f s: the output ends "
                  "there",
                  inputs_[0]->fileName.c_str(), read / 1e6, options_.recordingTime / 1e6));
}

}  // namespace velmora
