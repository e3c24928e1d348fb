// The end of a merge in the user's words: a check that failed, a check that
// passed, and why the final file is not what was asked for.
#include "app/MergeResultText.h"

#include <cstdint>
#include <cstdio>

#include "app/FileKindText.h"

namespace velmora {

namespace {

// Microseconds become seconds with two decimals, so 1234567 becomes "1.23".
std::string Seconds(std::int64_t us) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(us) / 1e6);
  return text;
}

// From 1 MiB up the size is shown in MB with one decimal, and below that as a whole byte count:
// 1048576 gives "1.0 MB", 1048575 gives "1048575 字节".
std::string SizeText(std::int64_t bytes) {
  char text[48];
  if (bytes >= 1024 * 1024)
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  else
    std::snprintf(text, sizeof text, "%lld 字节", static_cast<long long>(bytes));
  return text;
}

using F = TMergeCheckFailure;
struct TFailureText {
  F Failure;
  const char *Text;
};
// The table has one entry per check failure. A failure missing from it keeps the generic heading
// that CheckFailureText starts from.
constexpr TFailureText kFailureTexts[] = {
    {F::CannotOpen, "无法打开输出文件"},
    {F::NoVideo, "输出文件没有视频"},
    {F::UnexpectedVideo, "输出文件不应有视频"},
    {F::WrongVideoCodec, "输出文件的视频编码不对"},
    {F::NoAudio, "输出文件没有音频"},
    {F::WrongAudioCodec, "输出文件的音频编码不对"},
    {F::NoPictureAtStart, "输出文件开头的视频无法解码"},
    {F::NoSoundAtStart, "输出文件开头的音频无法解码"},
    {F::NoPictureAtEnd, "输出文件结尾的视频无法解码"},
    {F::NoSoundAtEnd, "输出文件结尾的音频无法解码"},
    {F::TooShort, "输出文件比源文件的总时长短"},
    {F::TooLong, "输出文件比源文件的总时长长"},
    {F::TracksDiffer, "输出文件的画面与声音长度不一致"},
    {F::SourceOutOfSync, "声音与画面不同步"},
};

}  // namespace

std::string CheckFailureText(const TMergeCheckReport &report) {
  std::string text = "输出文件检查未通过";
  // The loop does not stop at a match, but each failure appears once in the table, so the matching
  // entry's text is the one used.
  for (const TFailureText &entry : kFailureTexts)
    if (entry.Failure == report.failure) text = entry.Text;
  switch (report.failure) {
    case F::WrongVideoCodec:
      return text + "（" + report.videoCodec + "）";
    case F::WrongAudioCodec:
      return text + "（" + report.audioCodec + "）";
    case F::TooShort:
    case F::TooLong:
      return text + "（" + Seconds(report.durationUs) + " 秒，应为 " + Seconds(report.expectedUs) +
             " 秒）";
    case F::TracksDiffer:
      return text + "（画面 " + Seconds(report.videoDurationUs) + " 秒，声音 " +
             Seconds(report.audioDurationUs) + " 秒，应为 " + Seconds(report.expectedUs) + " 秒）";
    case F::SourceOutOfSync:
      // The source place is 0-based in the report, hence the + 1, and the offset is truncated to
      // milliseconds: outOfSyncSource 1 with syncOffsetUs 41500 reads as the 2nd file, 41 毫秒.
      return "第" + std::to_string(report.outOfSyncSource + 1) + "个文件的" + text + "（相差 " +
             std::to_string(report.syncOffsetUs / 1000) + " 毫秒）";
    default:
      return text;
  }
}

std::string CheckPassedText(const std::string &path, const TMergeCheckReport &report) {
  return "合并完成：" + path + "（时长 " + Seconds(report.durationUs) + " 秒，大小 " +
         SizeText(report.sizeBytes) + "）";
}

std::string ReadShortText(const TMergeResultRecord &result) {
  std::string text;
  // The number counts every source, not only the short ones: a short third source with full first
  // and second sources is still called the 3rd file.
  for (std::size_t i = 0; i < result.Sources.size(); ++i) {
    const TMergeSource &source = result.Sources[i];
    if (!ReadShort(source)) continue;
    if (!text.empty()) text += "；";
    char seconds[96];
    std::snprintf(seconds, sizeof seconds, "只能读出 %.1f 秒（文件标明 %.1f 秒）",
                  static_cast<double>(source.ReadUs) / 1e6,
                  static_cast<double>(source.Media.DurationUs) / 1e6);
    text += "第" + std::to_string(i + 1) + "个文件不完整：" + seconds;
  }
  return text;
}

std::string StartFailureLogLine(const TMergeResultRecord &result) {
  // Open failures of a source and of the joined file share one log prefix. Only these start
  // failures produce a line; every other failure gives "".
  switch (result.Failure) {
    case TMergeFailure::CannotOpenSource:
    case TMergeFailure::CannotOpenJoined:
      return "***文件打开失败: " + result.LibraryError;
    case TMergeFailure::CannotSetUpSource:
      return "***Cannot convert: " + result.LibraryError;
    case TMergeFailure::NoLibraries:
      return "***" + result.LibraryError;
    default:
      return {};
  }
}

std::string MergeFailureText(const TMergeResultRecord &result) {
  switch (result.Failure) {
    case TMergeFailure::NotAFile:
      return NotAFileText(result.FailedPath, result.FailedKind);
    case TMergeFailure::CannotOpenSource:
    case TMergeFailure::CannotOpenJoined:
      return "无法识别的音频或视频文件！" + result.FailedPath;
    case TMergeFailure::CannotSetUpSource:
      return "无法转换该文件：" + result.FailedPath + "\n" + result.LibraryError;
    case TMergeFailure::NoLibraries:
      return result.LibraryError;
    case TMergeFailure::CannotWrite:
      return "无法写入：" + result.LibraryError;
    case TMergeFailure::StreamsDiffer:
      return "无法不重新编码而合并：" + result.Detail;
    case TMergeFailure::Check:
      return CheckFailureText(result.Check);
    default:
      break;
  }
  // Failures with no text of their own get one line per source that failed, each ending in a
  // newline and numbered by its place in Sources from 1. A setup error of the final file is
  // appended after those lines and returned at once.
  std::string failure;
  for (std::size_t row = 0; row < result.Sources.size(); ++row) {
    if (result.Sources[row].Error.empty()) continue;
    failure += "第" + std::to_string(row + 1) + "个文件转换失败：" + result.Sources[row].Error + "\n";
  }
  if (!result.FinalSetupError.empty()) return failure + result.FinalSetupError;
  // An error that a source's line says already (in one pass the output's
  // task fails with its source's error) is not said twice.
  const bool said = !result.FinalError.empty() && failure.find(result.FinalError) != std::string::npos;
  // When the final file did not finish and its error is new, that error goes on its own line after
  // the source lines. If the error is empty, a default unfinished-output text is used instead.
  if (!result.FinalFinished && !said)
    return failure + (result.FinalError.empty() ? "输出文件没有转换完成" : result.FinalError);
  // Otherwise the trailing newline is dropped: source 2 failing with "X" and FinalError "X"
  // returns only "第2个文件转换失败：X". With no source errors and a finished output, the result is empty.
  if (!failure.empty()) failure.pop_back();
  return failure;
}

std::string MergeEndText(const TMergeResultRecord &result) {
  switch (result.Outcome) {
    case TMergeOutcome::Done: {
      // Checked chooses between the check's duration-and-size text and the bare output path.
      const std::string done = result.Checked ? CheckPassedText(result.OutputPath, result.Check)
                                              : "合并完成：" + result.OutputPath;
      // The stop came when the output was already whole: it was kept.
      return result.StopCameLate ? done + "（停止时合并已完成，已保留输出文件）" : done;
    }
    case TMergeOutcome::DoneWithWarnings:
      // What the output lacks comes first: the file is kept, but not whole.
      return ReadShortText(result) + "；" + CheckPassedText(result.OutputPath, result.Check);
    case TMergeOutcome::Stopped:
      return "合并已停止。";
    // Failed and any other outcome are reported as a failure with MergeFailureText's reasons.
    default:
      return "合并失败：" + MergeFailureText(result);
  }
}

}  // namespace velmora
