// Decoding ahead: in a join that only re-encodes sound and pictures, a
// thread of its own reads and decodes the inputs, a few frames ahead of
// the main loop, which hands each frame to its output streams and encodes
// it. Decoding then overlaps encoding even where the codecs run one thread
// each. The reader owns the inputs, their clocks and their decoders; the
// main loop owns the outputs. At the end of an input the reader waits until
// the main loop has ended that part and set the next input's clock.
#include <climits>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "engine/CustomFFmpeg.h"
#include "engine/FormatText.h"
#include "engine/JoinParts.h"
#include "engine/RunState.h"
#include "libav/FFmpegException.h"
#include "libav/FFmpegLoader.h"
#include "libav/LibraryTexts.h"

namespace velmora {

namespace {

// Decoded frames held at most: a few pictures of memory, enough to keep
// the encoders fed while the reader waits for a read or a decoder.
constexpr std::size_t kFramesAhead = 8;

}  // namespace

// What the reader hands to the main loop, in order: decoded frames, the end
// of an input, and the error that ended reading.
struct TCustomFFmpeg::TDecodeAhead {
  struct Item {
    InputStreamRecord *source = nullptr;  // null: the end of input `segment`
    FramePtr frame;
    std::int64_t pts = 0;
    float quality = 0;
    int segment = 0;
  };

  std::mutex lock;
  std::condition_variable changed;
  std::deque<Item> items;
  bool closed = false;         // the main loop takes nothing more
  bool readerDone = false;     // the reader handed on its last item
  std::exception_ptr failure;  // why the reader stopped, if it failed
  int segmentsEnded = -1;      // the last part whose outputs the main loop ended

  // False when the main loop no longer takes items.
  bool Push(Item item) {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return closed || items.size() < kFramesAhead; });
    if (closed) return false;
    items.push_back(std::move(item));
    changed.notify_all();
    return true;
  }
  // False once the reader is done and every item was taken.
  bool Pop(Item &item) {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return !items.empty() || readerDone; });
    if (items.empty()) return false;
    item = std::move(items.front());
    items.pop_front();
    changed.notify_all();
    return true;
  }
  // The reader waits until part `segment`'s outputs are ended; false when
  // the main loop no longer takes items.
  bool WaitForEnded(int segment) {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return closed || segmentsEnded >= segment; });
    return !closed;
  }
  void Ended(int segment) {
    std::lock_guard<std::mutex> guard(lock);
    segmentsEnded = segment;
    changed.notify_all();
  }
  void Close() {
    std::lock_guard<std::mutex> guard(lock);
    closed = true;
    changed.notify_all();
  }
  bool Closed() {
    std::lock_guard<std::mutex> guard(lock);
    return closed;
  }
  void ReaderDone(std::exception_ptr error) {
    std::lock_guard<std::mutex> guard(lock);
    readerDone = true;
    failure = error;
    changed.notify_all();
  }
};

bool TCustomFFmpeg::DecodeAheadFits(const RunState &run) const {
  if (!join_ || options_.rateEmulation || options_.startTime != 0 ||
      options_.recordingTime != std::numeric_limits<std::int64_t>::max() ||
      options_.limitFileSize != 0 || options_.videoFrames != INT_MAX ||
      options_.audioFrames != INT_MAX || options_.dataFrames != INT_MAX)
    return false;
  for (const OutputStreamRecord &output : run.outputStreams) {
    const AVMediaType type = output.config->codec->codec_type;
    if (!output.encodingNeeded || (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO))
      return false;
  }
  return true;
}

void TCustomFFmpeg::DeliverFrame(RunState &run, InputStreamRecord &source, AVFrame *frame) {
  if (!decodeAhead_) {
    HandFrame(run, source, frame);
    return;
  }
  TDecodeAhead::Item item;
  item.source = &source;
  item.frame.reset(ff.av_frame_alloc());
  if (!item.frame) throw FFmpegException("av_malloc fail");
  ff.av_frame_move_ref(item.frame.get(), frame);
  item.pts = source.pts;
  item.quality = source.quality;
  decodeAheadState_->Push(std::move(item));
}

void TCustomFFmpeg::RunJoinDecodingAhead(RunState &run) {
  TJoinParts &parts = *join_;
  TDecodeAhead state;
  decodeAheadState_ = &state;
  decodeAhead_ = true;

  // The reader: every input in turn, its packets corrected as the main loop
  // corrects them, decoded, each input's end handed on.
  auto read = [this, &run, &state, &parts] {
    AVPacket *packet = run.packet.get();
    int segment = 0;
    // A main loop that ended (stopped, or failed) takes nothing more.
    while (!runControl_.StopRequested() && !state.Closed()) {
      InputEntry &entry = *inputs_[segment];
      const int result = ff.av_read_frame(entry.context.get(), packet);
      if (result == AVERROR(EAGAIN)) {
        ff.av_usleep(1000);
        continue;
      }
      if (result < 0) {
        if (result != AVERROR_EOF && result != AVERROR_EXIT && options_.verbose >= 0)
          Log(1, Format("%s: %s", entry.fileName.c_str(), ErrorCodeText(result).c_str()));
        run.files[segment].endOfFile = true;
        parts.EndInput(run, segment);
        TDecodeAhead::Item end;
        end.segment = segment;
        if (!state.Push(std::move(end))) return;
        if (segment + 1 >= static_cast<int>(inputs_.size())) return;
        // The next input's clock is set when this part's outputs are ended.
        if (!state.WaitForEnded(segment)) return;
        parts.OpenDecoders(run, ++segment);
        continue;
      }
      const PacketContentsGuard readPacket(packet);
      const InputFileRecord &file = run.files[segment];
      if (packet->stream_index >= file.streamCount) continue;
      InputStreamRecord &input = run.inputStreams[file.firstStream + packet->stream_index];
      if (input.unmapped) continue;
      CorrectPacketTimes(entry, input, packet);
      DecodeReadPacket(run, input, packet);
    }
  };
  std::thread reader([&] {
    std::exception_ptr failure;
    try {
      read();
    } catch (...) {
      failure = std::current_exception();
    }
    state.ReaderDone(failure);
  });
  // The reader is stopped and joined on every way out, before the run's
  // state it uses goes.
  struct Join {
    TCustomFFmpeg *engine;
    TDecodeAhead &state;
    std::thread &reader;
    ~Join() { Stop(); }
    void Stop() {
      state.Close();
      if (reader.joinable()) reader.join();
      engine->decodeAhead_ = false;
      engine->decodeAheadState_ = nullptr;
    }
  } join{this, state, reader};

  TDecodeAhead::Item item;
  while (!run.loopEnded && !runControl_.CheckPoint() && state.Pop(item)) {
    if (item.source) {
      item.source->handedPts = item.pts;
      item.source->handedQuality = item.quality;
      const FrameContentsGuard handed(item.frame.get());
      HandFrame(run, *item.source, item.frame.get());
    } else {
      parts.EndOutputs(run, item.segment);
      state.Ended(item.segment);
    }
    item = {};
    const std::int64_t now = ff.av_gettime();
    if (now - run.lastReportTime > ProgressInterval) {
      PrintReport(run, false);
      run.lastReportTime = now;
    }
  }
  // The reader's error ends the run once it has stopped.
  join.Stop();
  if (state.failure) std::rethrow_exception(state.failure);
}

}  // namespace velmora
