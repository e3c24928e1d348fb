#pragma once
// Choosing a preset and the entries of its five quality boxes: the lists and
// default entries a preset puts into the boxes, and how a value names a
// preset or an entry. The window fills its boxes from here and the command
// line matches its values here, so both offer and accept the same.
#include <string>
#include <vector>

#include "merge/MergePlan.h"
#include "merge/PresetTable.h"

namespace velmora {

// One quality box as a preset fills it.
struct TBoxFill {
  const TValueList *Items;
  int Default;  // the entry selected
};

// The five boxes in the window's order of the plan's choice.
struct TPresetBoxes {
  TBoxFill VideoQuality, AudioQuality, FrameRate, Aspect, FrameSize;
};

// The boxes of `preset`; a disc target's frame size follows `tvNorm`.
TPresetBoxes PresetBoxes(int preset, const std::string &tvNorm);
// The boxes' default entries as a choice.
TQualityChoice DefaultQualityChoice(int preset, const std::string &tvNorm);

// The plan's preset chosen as the output type box chooses it: its settings
// written into the plan's settings and its boxes on their default entries.
void ChoosePreset(TMergePlan &plan, int preset);

// The box of a choice's field, for tables of the five boxes.
struct TBoxField {
  const char *Name;  // "video-quality", "audio-quality", "frame-rate", "aspect", "size"
  TBoxFill TPresetBoxes::*Box;
  std::string TQualityChoice::*Choice;
};
extern const TBoxField kBoxFields[5];

// The index of the entry of a box that `value` names: its exact text; for a
// size "W*H" also "WxH"; a number equal to the number the entry starts
// with, or, in a box whose entries start with no number, the entry's place
// (1 for the first); or a text found in exactly one entry ("16:9"). -1 when
// none matches.
int MatchBoxEntry(const std::vector<std::string> &entries, const std::string &value);

// The index of the preset `value` names (its number, its name, or a text
// found in exactly one name, in any letter case); -1 when none.
int MatchPreset(const std::vector<std::string> &names, const std::string &value);

}  // namespace velmora
