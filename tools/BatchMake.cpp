/*
 * Implements --make-batch. It lists a folder's media files by the extensions the open dialog
 * offers, finds each file's start and length, and groups the files. It then prints a JSON manifest
 * on standard output, one entry per group with its sources and the command's choices. Start times
 * come from the container's timestamp when the media libraries load and the file has one, or else
 * from the modification time less the duration. Every message goes to standard error, so standard
 * output holds only the manifest.
 */
#include "tools/BatchMake.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/OpenDialogFilter.h"
#include "libav/FFmpegException.h"
#include "libav/LibraryLogLevel.h"
#include "media/AVProbe.h"
#include "media/JsonText.h"
#include "merge/CopyJoin.h"
#include "merge/FileNames.h"
#include "merge/SourceOrder.h"
#include "tools/BatchGroups.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr int kFailedStatus = 1;
constexpr int kUsageStatus = 2;

// The extensions of the types the open dialog lists as supported, upper case.
std::vector<std::string> MediaExtensions() {
  std::vector<std::string> extensions;
  const std::vector<TFileFilter> filters = ParseDialogFilter(kOpenDialogFilter);
  if (filters.empty()) return extensions;
  // Only the first filter's masks are used; "*.mp4" loses its "*" and is upper-cased, so names
  // match whatever their case.
  for (const std::string &mask : filters.front().Masks)
    if (mask.rfind("*.", 0) == 0) extensions.push_back(AsciiUpper(mask.substr(1)));
  return extensions;
}

std::vector<std::string> MediaFiles(const fs::path &folder) {
  const std::vector<std::string> extensions = MediaExtensions();
  std::vector<std::string> files;
  std::error_code error;
  // With an error code the iteration does not throw; an unreadable folder just yields no files.
  for (const auto &entry : fs::directory_iterator(folder, error)) {
    std::error_code kind;
    if (!entry.is_regular_file(kind)) continue;
    const std::string extension = AsciiUpper(FileExtension(entry.path().filename().string()));
    if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
      files.push_back(entry.path().string());
  }
  // Natural order puts DSC2 before DSC10, giving the grouping a fixed input order.
  std::sort(files.begin(), files.end(), NaturalNameLess);
  return files;
}

// 0 when the time cannot be read.
std::int64_t ModifiedMs(const std::string &path) {
  std::error_code error;
  const auto written = fs::last_write_time(path, error);
  if (error) return 0;
  const auto system = std::chrono::file_clock::to_sys(written);
  return std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count();
}

// When the file's recording started and how long it is; with `probe` false
// (the libraries are missing) from its modification time alone.
TRecordingFile RecordingOf(const std::string &path, bool probe) {
  TRecordingFile file{path, 0, 0};
  std::int64_t tagged = 0;
  if (probe) {
    try {
      TAVProbe reader;
      if (reader.LoadFile(path)) {
        TFileStreamInfo info;
        reader.GetFileStreamInfo(info);
        // Timestamp is scaled by 1000 and Duration divided by 1000 to reach milliseconds; a probe
        // that throws leaves the file on its modification time.
        tagged = info.Timestamp > 0 ? info.Timestamp : 0;
        file.DurationMs = info.Duration > 0 ? info.Duration / 1000 : 0;
      }
    } catch (const FFmpegException &) {
    }
  }
  // The modification time is taken as when writing ended: a 30-minute file modified at 10:30
  // starts at 10:00.
  file.StartMs = tagged > 0 ? tagged * 1000 : ModifiedMs(path) - file.DurationMs;
  return file;
}

std::string ManifestEntry(const std::vector<TRecordingFile> &files,
                          const std::vector<std::size_t> &group, const TBatchCommand &command) {
  // Gives e.g. {"sources": ["/a/GH010123.MP4"], "preset": "x"}; choice values are already JSON
  // text and are added as they are.
  std::string entry = "  {\"sources\": [";
  for (std::size_t k = 0; k < group.size(); ++k)
    entry += (k ? ", " : "") + JsonString(files[group[k]].Path);
  entry += "]";
  for (const auto &[key, value] : command.Choices) entry += ", " + JsonString(key) + ": " + value;
  return entry + "}";
}

}  // namespace

int MakeBatch(const TBatchCommand &command) {
  std::error_code error;
  // Made absolute so every source in the manifest is an absolute path.
  const fs::path folder = fs::absolute(command.Folder).lexically_normal();
  if (!fs::is_directory(folder, error)) {
    std::fprintf(stderr, "velmora-join: %s: %s\n",
                 fs::exists(folder, error) ? "not a folder" : "no such folder",
                 command.Folder.c_str());
    return kUsageStatus;
  }
  const std::vector<std::string> paths = MediaFiles(folder);
  if (paths.empty()) {
    std::fprintf(stderr, "velmora-join: no media files in %s\n", folder.c_str());
    return kFailedStatus;
  }
  std::string problem;
  // Without the libraries no file is probed, and RecordingOf falls back to modification times.
  const bool probe = LoadCopyJoinLibraries(problem);
  if (!probe)
    std::fprintf(stderr,
                 "velmora-join: %s; when each file was recorded is taken from its modification "
                 "time\n",
                 problem.c_str());
  SetLibraryLogLevel(0);
  std::vector<TRecordingFile> files;
  for (const std::string &path : paths) files.push_back(RecordingOf(path, probe));
  const TFileGroups groups =
      command.GroupBy == TGrouping::Name
          ? GroupByName(files)
          : GroupByTime(files, static_cast<std::int64_t>(command.GapMinutes) * 60 * 1000);
  std::string manifest = "[\n";
  for (std::size_t g = 0; g < groups.size(); ++g)
    manifest += ManifestEntry(files, groups[g], command) + (g + 1 < groups.size() ? ",\n" : "\n");
  std::fputs((manifest + "]\n").c_str(), stdout);
  // Flushed before the summary so the manifest is complete on its stream first.
  std::fflush(stdout);
  std::fprintf(stderr, "velmora-join: %zu files in %zu merges\n", files.size(), groups.size());
  return 0;
}

}  // namespace velmora
