/*
 * Implements the engine test helpers. Summarize opens a file with the library, counts each
 * stream's packets, checks dts order, records the pts span and, when asked, counts decoded frames.
 * LibraryLog replaces the library's log callback with one that appends each piece, under a mutex,
 * to a single global list shared by every instance, and restores the default callback and the
 * saved level when destroyed. RunTask parses a converter command line, runs it through the engine
 * and copies the outcome and the engine's log lines into a TaskResult. ClipArgs and MakeClip build
 * lavfi picture and tone inputs for the ffmpeg tool.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine/CommandTask.h"
#include "libav/FFmpegException.h"
#include "libav/FFmpegLoader.h"
#include "support/TestSupport.h"

namespace velmora::test {

MediaSummary Summarize(const std::string &file, bool decode) {
  MediaSummary summary;
  AVFormatContext *context = nullptr;
  if (ff.avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << file;
    return summary;
  }
  ff.avformat_find_stream_info(context, nullptr);
  summary.format = context->iformat->name;
  // The container duration is in AV_TIME_BASE microseconds, so 2500000 becomes 2.5 s; an unknown
  // or non-positive duration becomes 0.
  summary.duration = context->duration > 0 ? context->duration / 1e6 : 0;
  std::vector<AVCodecContext *> decoders(context->nb_streams, nullptr);
  // AV_NOPTS_VALUE means no packet with that timestamp has been seen yet on the stream.
  std::vector<std::int64_t> lastDts(context->nb_streams, AV_NOPTS_VALUE);
  std::vector<std::int64_t> firstPts(context->nb_streams, AV_NOPTS_VALUE);
  std::vector<std::int64_t> lastEnd(context->nb_streams, AV_NOPTS_VALUE);
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream *stream = context->streams[i];
    StreamSummary s;
    s.type = stream->codecpar->codec_type;
    s.codec = ff.avcodec_get_name(stream->codecpar->codec_id);
    // A rate of 25/1 gives 0.04 s; streams without an average rate keep 0.
    if (stream->avg_frame_rate.num > 0) s.frameDuration = 1.0 / av_q2d(stream->avg_frame_rate);
    summary.streams.push_back(s);
    // Streams skipped here keep a null decoder, so their packets are still counted but never
    // decoded.
    if (!decode || (s.type != AVMEDIA_TYPE_VIDEO && s.type != AVMEDIA_TYPE_AUDIO)) continue;
    const AVCodec *codec = ff.avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) continue;
    decoders[i] = ff.avcodec_alloc_context3(codec);
    ff.avcodec_parameters_to_context(decoders[i], stream->codecpar);
    // A decoder that fails to open is freed and set back to null, so later loops treat its stream
    // as undecoded.
    if (ff.avcodec_open2(decoders[i], codec, nullptr) < 0) ff.avcodec_free_context(&decoders[i]);
  }
  AVPacket *packet = ff.av_packet_alloc();
  AVFrame *frame = ff.av_frame_alloc();
  // Drains every frame the decoder has ready after one send, counting each one.
  auto receive = [&](unsigned index) {
    while (ff.avcodec_receive_frame(decoders[index], frame) >= 0) {
      ++summary.streams[index].frames;
      ff.av_frame_unref(frame);
    }
  };
  while (ff.av_read_frame(context, packet) >= 0) {
    const unsigned index = static_cast<unsigned>(packet->stream_index);
    StreamSummary &s = summary.streams[index];
    ++s.packets;
    if (packet->dts != AV_NOPTS_VALUE) {
      // An equal dts also counts as not increasing.
      if (lastDts[index] != AV_NOPTS_VALUE && packet->dts <= lastDts[index])
        s.dtsIncreasing = false;
      lastDts[index] = packet->dts;
    }
    // Falls back to dts when a packet has no pts.
    const std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (pts != AV_NOPTS_VALUE) {
      if (firstPts[index] == AV_NOPTS_VALUE || pts < firstPts[index]) firstPts[index] = pts;
      // Keeping the smallest start and the largest end covers packets whose pts arrive out of
      // order: pts 1000 with duration 40 ends at 1040.
      const std::int64_t end = pts + packet->duration;
      if (lastEnd[index] == AV_NOPTS_VALUE || end > lastEnd[index]) lastEnd[index] = end;
    }
    // If the send fails, the packet is dropped without receiving.
    if (decoders[index] && ff.avcodec_send_packet(decoders[index], packet) >= 0) receive(index);
    ff.av_packet_unref(packet);
  }
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const double base = av_q2d(context->streams[i]->time_base);
    // Converts with the stream's own time base: 1040 in 1/1000 becomes 1.04 s.
    if (firstPts[i] != AV_NOPTS_VALUE) summary.streams[i].start = firstPts[i] * base;
    if (lastEnd[i] != AV_NOPTS_VALUE) summary.streams[i].end = lastEnd[i] * base;
    if (!decoders[i]) continue;
    // An empty packet starts draining, so frames still buffered at the end of the stream are
    // counted too.
    ff.avcodec_send_packet(decoders[i], nullptr);
    receive(i);
    ff.avcodec_free_context(&decoders[i]);
  }
  ff.av_frame_free(&frame);
  ff.av_packet_free(&packet);
  ff.avformat_close_input(&context);
  return summary;
}

namespace {

std::mutex g_libraryLogMutex;
std::vector<std::pair<int, std::string>> g_libraryLog;

void CollectLibraryLog(void *, int level, const char *format, va_list args) {
  // Higher levels are less important, so pieces above the current level are dropped.
  if (level > ff.av_log_get_level()) return;
  char piece[2048];
  // Longer pieces are cut to fit the 2048-byte buffer.
  std::vsnprintf(piece, sizeof piece, format, args);
  std::lock_guard<std::mutex> guard(g_libraryLogMutex);
  g_libraryLog.emplace_back(level, piece);
}

}  // namespace

// The level is saved before it is changed, so the destructor can put it back.
LibraryLog::LibraryLog(int level) : savedLevel_(ff.av_log_get_level()) {
  {
    std::lock_guard<std::mutex> guard(g_libraryLogMutex);
    // Clears pieces left behind by an earlier instance.
    g_libraryLog.clear();
  }
  ff.av_log_set_level(level);
  ff.av_log_set_callback(CollectLibraryLog);
}

LibraryLog::~LibraryLog() {
  ff.av_log_set_callback(ff.av_log_default_callback);
  ff.av_log_set_level(savedLevel_);
}

// Returns a copy, so callers can iterate it without holding the mutex.
std::vector<std::pair<int, std::string>> LibraryLog::Pieces() const {
  std::lock_guard<std::mutex> guard(g_libraryLogMutex);
  return g_libraryLog;
}

std::string LibraryLog::Text() const {
  std::string text;
  for (const auto &[level, piece] : Pieces()) text += piece;
  return text;
}

int LibraryLog::Count(const std::string &part) const {
  const std::string text = Text();
  int count = 0;
  // Searching again from at + 1 counts overlapping matches: "aa" occurs twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

bool TaskResult::Logged(const std::string &part) const {
  for (const auto &[level, text] : log)
    if (text.find(part) != std::string::npos) return true;
  return false;
}

TaskResult RunTask(TCustomFFmpeg &engine, const std::vector<std::string> &args) {
  TaskResult result;
  // Collects each line the engine logs, in order, with its level.
  engine.OnLog = [&result](int level, const std::string &text) {
    result.log.emplace_back(level, text);
  };
  const CommandLine line = ParseCommandLine(args, TCustomFFmpeg::OptionTakesValue);
  // A parse error only marks the test failed; the task still runs.
  EXPECT_TRUE(line.error.empty()) << line.error;
  const CommandTaskResult run = RunCommandTask(engine, line);
  result.opened = run.opened;
  result.finished = run.finished;
  result.error = run.error;
  result.failedInput = run.failedInput;
  return result;
}

TaskResult RunTask(const std::vector<std::string> &args) {
  TCustomFFmpeg engine;
  return RunTask(engine, args);
}

std::vector<std::string> ClipArgs(double seconds, const std::vector<std::string> &codecArgs,
                                  const std::string &size) {
  // std::to_string writes six decimals, so 1 becomes "1.000000".
  const std::string length = std::to_string(seconds);
  std::vector<std::string> args = {"-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc2=size=" + size + ":rate=25:duration=" + length,
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=440:sample_rate=44100:duration=" + length};
  // Codec options follow both inputs, so they apply to the output.
  args.insert(args.end(), codecArgs.begin(), codecArgs.end());
  return args;
}

void MakeClip(const std::string &file, double seconds, const std::vector<std::string> &codecArgs,
              const std::string &size) {
  std::vector<std::string> args = ClipArgs(seconds, codecArgs, size);
  // The output file comes last, where the ffmpeg tool expects it.
  args.push_back(file);
  Ffmpeg(args);
}

}  // namespace velmora::test
