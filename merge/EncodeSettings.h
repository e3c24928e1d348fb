#pragma once
// The settings of both encodes of a merge as pure functions of its plan:
// what the quality boxes mean, the intermediate settings and record of each
// source, and the final settings, record and extension. Nothing outside the
// plan is read or changed.
#include <string>

#include "converter/OptionRecords.h"
#include "merge/MergePlan.h"

namespace velmora {

// The frame size, frame rate, aspect and video bit rate boxes read into
// `settings` (a box text meaning "none" empties its field; an aspect text
// of no entry leaves the aspect as it is).
void ReadQualityChoice(const TQualityChoice &choice, TOutputSettings &settings);
// The audio quality box's channels, sample rate and bit rate into
// `settings`; a text of no entry changes nothing.
void ApplyAudioQuality(const std::string &audioQuality, TOutputSettings &settings);

// The settings every intermediate of the merge is made with.
TOutputSettings IntermediateSettings(const TMergePlan &plan);
// The settings of the final encode before the output type completes them.
TOutputSettings FinalSettingsBeforeCompletions(const TMergePlan &plan);
// `settings` completed as the output type of `preset` asks.
void CompleteFinalSettings(int preset, TOutputSettings &settings);
// The settings of the final encode.
TOutputSettings FinalSettings(const TMergePlan &plan);
// The output file's extension with its dot (".avi").
std::string FinalExtension(int preset);
// The final file's record.
TOutputOptions FinalRecord(const TMergePlan &plan);
// A record made from `settings` as the final record is.
TOutputOptions FinalRecordOf(const TOutputSettings &settings);

// One audio format for every intermediate of a merge (0: as the settings
// say), from the first source that has sound.
struct TMergeAudioFormat {
  int Channels = 0;
  int SampleRate = 0;
};
TMergeAudioFormat MergeAudioFormat(const TMergePlan &plan);

// The intermediate record of `source` for this merge: its listed record
// with the intermediate quality fields, only codecs an MPEG program stream
// carries, no filters, no volume, no B-frames, the merge's audio format and,
// when the plan keeps pictures' shapes, the picture fitted into its frame.
TOutputOptions IntermediateRecord(const TMergePlan &plan, const TMergeSource &source,
                                  const TMergeAudioFormat &audio);

// The intermediate's sound and timing made to join to the sample: linear
// PCM at a rate the program stream carries, silence before late sound,
// every stream exactly the record's duration, and a stream that cannot be
// decoded failing the source rather than leaving a gap.
void MakeJoinableToTheSample(TOutputOptions &record);

// The record's pictures described as the television standard of their size
// and rate has them, and every source's pictures converted to that (HDR
// ones tone-mapped to the standard range).
void DescribeStandardColours(TOutputOptions &record);

// "4:3", "16:9" or a number; 0 when empty or unreadable (the frame's own
// width/height then).
double ReadAspect(const std::string &text);

// "320*240" or "320x240"; false for anything else.
bool ReadFrameSize(const std::string &text, int &width, int &height);

// With `keepAspect`: the picture of `media` fitted into the record's frame
// size and aspect with black bands where its shape differs.
void FitIntermediatePicture(TOutputOptions &record, const TSourceMedia &media, bool keepAspect);

}  // namespace velmora
