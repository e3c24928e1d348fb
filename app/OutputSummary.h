#pragma once
// What a merge will write, in the user's words: one line made from the same
// pure settings functions the merge encodes with, and whether the settings
// in force differ from what the output type gives by itself.
#include <functional>
#include <string>

#include "merge/MergePlan.h"

namespace velmora {

// The encoders the codec library picks for a container when none is named
// (engine encoder names; empty when it cannot tell).
struct TContainerCodecs {
  std::string Video;
  std::string Audio;
};
// `format` is the forced container name ("" when none), `extension` the
// output's, with its dot.
using TDefaultCodecs =
    std::function<TContainerCodecs(const std::string &format, const std::string &extension)>;

// The library's own choice, through the loaded codec libraries; nothing
// when they are not loaded.
TContainerCodecs LibraryDefaultCodecs(const std::string &format, const std::string &extension);

// "将输出：MP4（H.264 1280×720 16:9 25帧/秒 2000kbps ｜ AAC 44.1kHz 立体声 128kbps）"
// for the plan's final encode; `defaults` names the codecs the settings
// leave to the library (null, or a library that cannot tell: "由编码库决定").
std::string OutputSummaryText(const TMergePlan &plan, const TDefaultCodecs &defaults);

// True when the plan's settings are not those its output type writes when
// chosen after a clear (the window's one default for the type), so that
// earlier choices (the advanced options, a type passed over) decide the
// output.
bool SettingsDifferFromType(const TMergePlan &plan);

}  // namespace velmora
