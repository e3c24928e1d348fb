/*
 * Verifies that a joined output decodes cleanly across each boundary between its parts.
 * CheckJoints opens the file once, picks its best video stream and walks the joints in order,
 * placing each one at the running sum of the part lengths. For every joint, DecodeAround seeks on
 * that same opened file, decodes with a decoder that treats damage as an error, and counts the
 * pictures in a window on each side. The first joint with a decode problem or an empty side ends
 * the check.
 */
#include "merge/JointCheck.h"

#include <algorithm>
#include <mutex>

#include "libav/FFmpegHeaders.h"
#include "libav/FFmpegLoader.h"
#include "libav/LibraryPtr.h"
#include "libav/LibraryTexts.h"
#include "media/UnicodeProtocol.h"

namespace velmora {

namespace {

// AV_TIME_BASE is 1000000, so this rational converts stream times to microseconds.
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};
// How much of each side of a joint must show pictures.
constexpr std::int64_t kSideUs = 500000;

// A decoder freed under the codec lock, as every decoder of the program.
struct TDecoder {
  CodecContextPtr Context;
  ~TDecoder() {
    std::lock_guard<std::mutex> guard(CodecLock());
    Context.reset();
  }
};

bool OpenDecoder(const AVStream *stream, TDecoder &decoder) {
  const AVCodec *codec = ff.avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return false;
  decoder.Context.reset(ff.avcodec_alloc_context3(codec));
  if (!decoder.Context ||
      ff.avcodec_parameters_to_context(decoder.Context.get(), stream->codecpar) < 0)
    return false;
  // The first damaged picture is an error, not a picture made up.
  decoder.Context->err_recognition |= AV_EF_EXPLODE;
  // The codec is opened under the shared codec lock, the same lock TDecoder frees it under.
  std::lock_guard<std::mutex> guard(CodecLock());
  return ff.avcodec_open2(decoder.Context.get(), codec, nullptr) >= 0;
}

// Pictures decoded on each side of one joint.
struct TSides {
  int Before = 0, After = 0;
  std::string Problem;
};

// Decodes from the key picture before `jointUs - beforeUs` until a picture
// at `jointUs + afterUs` or beyond.
TSides DecodeAround(AVFormatContext *file, int index, std::int64_t jointUs, std::int64_t beforeUs,
                    std::int64_t afterUs) {
  TSides sides;
  const AVStream *stream = file->streams[index];
  // Stream times are shifted by the stream's start so that joint positions count from 0; a stream
  // without a start time is taken to begin at 0.
  const std::int64_t startUs =
      stream->start_time != AV_NOPTS_VALUE ? ff.av_rescale_q(stream->start_time, stream->time_base, kMicroseconds) : 0;
  TDecoder decoder;
  if (!OpenDecoder(stream, decoder)) {
    sides.Problem = "its pictures cannot be decoded";
    return sides;
  }
  const std::int64_t from = ff.av_rescale_q(startUs + jointUs - beforeUs, kMicroseconds, stream->time_base);
  // The seek aims at the start of the before window and, with AVSEEK_FLAG_BACKWARD, lands on a key
  // picture at or before it; a target below 0 is clamped, and a failed seek falls back to the
  // stream's start.
  if (ff.av_seek_frame(file, index, std::max<std::int64_t>(from, 0), AVSEEK_FLAG_BACKWARD) < 0)
    ff.av_seek_frame(file, index, 0, AVSEEK_FLAG_BACKWARD);
  const PacketPtr packet(ff.av_packet_alloc());
  const FramePtr frame(ff.av_frame_alloc());
  if (!packet || !frame) {
    sides.Problem = "out of memory";
    return sides;
  }
  bool done = false, ended = false;
  auto receive = [&] {
    for (;;) {
      const int code = ff.avcodec_receive_frame(decoder.Context.get(), frame.get());
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
      if (code < 0) {
        sides.Problem = "a picture cannot be decoded: " + ErrorCodeText(code);
        done = true;
        return;
      }
      const FrameContentsGuard held(frame.get());
      if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT)) {
        sides.Problem = "a picture decodes damaged";
        done = true;
        return;
      }
      // A picture without any time stamp cannot be placed on either side and is skipped.
      if (frame->best_effort_timestamp == AV_NOPTS_VALUE) continue;
      const std::int64_t at =
          ff.av_rescale_q(frame->best_effort_timestamp, stream->time_base, kMicroseconds) - startUs;
      // Example: a joint at 10 s with 0.5 s sides counts pictures in [9.5 s, 10 s) as Before and
      // in [10 s, 10.5 s) as After; pictures decoded from the key picture ahead of 9.5 s are not
      // counted.
      if (at >= jointUs - beforeUs && at < jointUs) ++sides.Before;
      if (at >= jointUs && at < jointUs + afterUs) ++sides.After;
      // The first picture at or past the end of the after window ends decoding for this joint.
      if (at >= jointUs + afterUs) done = true;
    }
  };
  while (!done && !ended) {
    const int read = ff.av_read_frame(file, packet.get());
    // At the end of the file the decoder is flushed with a null packet, so pictures it still holds
    // are counted.
    if (read < 0) {
      ended = true;
      ff.avcodec_send_packet(decoder.Context.get(), nullptr);
      receive();
      break;
    }
    const PacketContentsGuard held(packet.get());
    // Packets of other streams are skipped.
    if (packet->stream_index != index) continue;
    if (const int code = ff.avcodec_send_packet(decoder.Context.get(), packet.get());
        code < 0 && code != AVERROR(EAGAIN)) {
      sides.Problem = "a picture cannot be decoded: " + ErrorCodeText(code);
      break;
    }
    receive();
  }
  return sides;
}

}  // namespace

TJointReport CheckJoints(const std::string &path, const std::vector<std::int64_t> &partsUs) {
  TJointReport report;
  AVFormatContext *raw = nullptr;
  if (const int code = OpenInputUrl(&raw, path, nullptr, nullptr); code < 0) {
    report.Problem = "the output cannot be opened: " + ErrorCodeText(code);
    return report;
  }
  const InputContextPtr file(raw);
  if (ff.avformat_find_stream_info(file.get(), nullptr) < 0) {
    report.Problem = "the output's streams cannot be read";
    return report;
  }
  const int index = ff.av_find_best_stream(file.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) {
    report.Problem = "the output has no pictures";
    return report;
  }
  std::int64_t jointUs = 0;
  // n parts have n-1 joints; with one part or none, no joint is checked and the report passes.
  for (std::size_t k = 0; k + 1 < partsUs.size(); ++k) {
    jointUs += partsUs[k];
    // Each side's window is at most 0.5 s and never longer than that part itself, e.g. a 0.3 s
    // part gets a 0.3 s window.
    const TSides sides = DecodeAround(file.get(), index, jointUs, std::min(kSideUs, partsUs[k]),
                                      std::min(kSideUs, partsUs[k + 1]));
    std::string problem = sides.Problem;
    if (problem.empty() && sides.Before == 0) problem = "no picture of the part before it shows";
    if (problem.empty() && sides.After == 0) problem = "no picture of the part after it shows";
    if (!problem.empty()) {
      // FailedJoint is the index of the part before the joint, so the first joint is 0.
      report.FailedJoint = static_cast<int>(k);
      report.Problem = problem;
      return report;
    }
  }
  report.Passed = true;
  return report;
}

}  // namespace velmora
