#pragma once
// A merge request as plain values: the sources in their order and every
// choice that decides what the merge writes. Copying a plan is cheap and
// changes nothing else; the encode settings are pure functions of it.
#include <string>
#include <vector>

#include "converter/OptionRecords.h"
#include "libav/ConvertTypes.h"
#include "merge/OutputSettings.h"
#include "merge/SourceMedia.h"

namespace velmora {

// One source of a merge.
struct TMergeSource {
  // Who listed it knows it by this id (the window's row id); it stays with
  // the source through moves, sorts and removals and comes back in the
  // job's reports.
  int Id = 0;
  TInputOptions Input;          // Input.FileName is the source's path
  TOutputOptions Intermediate;  // its intermediate record as made when it was listed
  // Filled when the merge opens it.
  TSourceMedia Media;
  std::string IntermediatePath;
  std::string Error;  // why its conversion failed ("" when it did not)
  // How much of it the merge could read, once read (-1: not known): less
  // than its duration when the file was cut short or its tail is damaged.
  std::int64_t ReadUs = -1;
};

// Whether the merge read clearly less of `source` than it says it holds
// (its part of the output then ends where its content ends).
bool ReadShort(const TMergeSource &source);
// The length of `source`'s part of the output: what could be read of a
// source read short, its duration otherwise.
std::int64_t PartLengthUs(const TMergeSource &source);

// The selected texts of the five quality boxes, as the user sees them.
struct TQualityChoice {
  std::string VideoQuality;  // "528 kbps(中等质量)"
  std::string AudioQuality;  // "音频质量好"
  std::string FrameRate;     // "25.00"
  std::string Aspect;        // "普通视频4:3模式"
  std::string FrameSize;     // "320*240"
};

// The most sources a merge converts at once.
inline constexpr int kMaxConcurrency = 10;

// What happens with a name that an existing file already has.
enum class TFileExistsRule { NewName, Overwrite };
// What follows a merge.
enum class TAfterAction { Nothing = 0, ShutDown = 1, OpenFolder = 2 };
// How the sources become the output: each into an intermediate MPEG program
// stream, appended and encoded once more; their packets copied as they are
// into the output (sources whose streams match); or every source decoded
// once into one final encode, without intermediates (one pass); or the
// packets of the sources that hold most of the merge copied and the others
// encoded to match them (smart).
enum class TMergeRoad { Intermediates, StreamCopy, OnePass, Smart };

struct TMergePlan {
  std::vector<TMergeSource> Sources;
  std::string OutputFolder;
  int Preset = 0;  // the output type box's index, 0 to 44
  TQualityChoice Quality;
  TOutputSettings Settings;  // the final encode's settings before the boxes are read
  bool KeepAspect = true;    // pictures keep their shape, black bands around
  bool Chapters = true;      // one chapter per source where the container holds them
  TFileExistsRule FileExists = TFileExistsRule::NewName;
  int Concurrency = 1;  // sources converted at once on worker threads; 0: one after
                        // another on the thread that runs the merge
  TConvertPriority Priority = tpNormal;
  TLogLevel LogLevel = llInfo;
  // The final encode's codec threads: 0 one, kLibraryThreads as many as each
  // codec chooses for the processors.
  int CodecThreads = 0;
  TAfterAction After = TAfterAction::Nothing;
  TMergeRoad Road = TMergeRoad::Intermediates;
  std::string LibraryFolder;  // where the codec libraries are looked for first
                              // ("": the program folder's LibAV)
};

}  // namespace velmora
