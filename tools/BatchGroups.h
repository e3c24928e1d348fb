#pragma once
// The recordings in a camera's folder, as groups of files to merge.
//   By name: the chapters one recording was split into. An action camera
//   writes a running chapter number before the clip's number (GH010123.MP4,
//   GH020123.MP4: clip 0123, chapters 1 and 2; GX... alike; GOPR0123.MP4 is
//   the first chapter of clip 0123 and GP010123.MP4 the next); phones and
//   dash cameras write a common stem with a running number
//   (VID_20240101_1200_001.mp4, VID_20240101_1200_002.mp4; DSC0001.MP4,
//   DSC0002.MP4), where a gap in the numbers starts another recording.
//   By time: a new group where more than a gap passes between the end of
//   one recording and the start of the next.
// Groups come in the order of their first files' start; the files of a
// group in chapter (by name) or start (by time) order.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// A file of the folder with when its recording started and how long it is,
// in milliseconds (since 1970-01-01 UTC).
struct TRecordingFile {
  std::string Path;
  std::int64_t StartMs = 0;
  std::int64_t DurationMs = 0;
};

// What a file's name says of the recording it belongs to.
struct TChapterName {
  std::string Series;    // the same for every file of one recording
  std::int64_t Chapter;  // the file's place in it
  bool Running;          // a running number: a gap in it starts another recording
};

std::optional<TChapterName> ChapterNameOf(const std::string &fileName);

// Each group as the places of its files in `files`.
using TFileGroups = std::vector<std::vector<std::size_t>>;

TFileGroups GroupByName(const std::vector<TRecordingFile> &files);
TFileGroups GroupByTime(const std::vector<TRecordingFile> &files, std::int64_t gapMs);

}  // namespace velmora
