#include "merge/SourceDescriptions.h"

#include <cerrno>
#include <mutex>

#include "libav/FFmpegException.h"
#include "libav/FFmpegHeaders.h"
#include "libav/FFmpegLoader.h"
#include "libav/LibraryTexts.h"
#include "media/UnicodeProtocol.h"
#include "merge/FileNames.h"

namespace velmora {

namespace {

// The source's description; `error` says why there is none.
TSourceMedia Describe(const TInputOptions &input, std::string &error) {
  const std::string &path = input.FileName;
  // A folder or a pipe is never opened: reading a pipe would wait for ever.
  if (const TFileKind kind = KindOfFile(path); kind != TFileKind::Regular) {
    error = kind == TFileKind::Missing ? OpenErrorText(path, AVERROR(ENOENT))
                                       : path + ": not a regular file";
    return {};
  }
  const AVInputFormat *format = nullptr;
  if (!input.ForceFormat.empty() &&
      !(format = ff.av_find_input_format(input.ForceFormat.c_str()))) {
    error = "Unknown input format: " + input.ForceFormat;
    return {};
  }
  AVFormatContext *raw = nullptr;
  int opened = 0;
  try {
    opened = OpenInputUrl(&raw, UrlForFileName(path), format, nullptr);
  } catch (const FFmpegException &tooLong) {
    error = tooLong.what();
    return {};
  }
  if (opened < 0) {
    error = OpenErrorText(path, opened);
    return {};
  }
  const InputContextPtr context(raw);
  int probed = 0;
  {
    std::lock_guard<std::mutex> guard(CodecLock());
    probed = ff.avformat_find_stream_info(context.get(), nullptr);
  }
  // A permissive demuxer may take a file it cannot read and find nothing in it.
  if (probed < 0 || context->nb_streams == 0) {
    error = path + ": could not find codec parameters";
    return {};
  }
  return DescribeSource(context.get());
}

}  // namespace

bool DescribeSources(TMergePlan &plan) {
  bool all = true;
  for (TMergeSource &source : plan.Sources) {
    source.Error.clear();
    source.Media = Describe(source.Input, source.Error);
    all = all && source.Error.empty();
  }
  return all;
}

}  // namespace velmora
