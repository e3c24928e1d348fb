#pragma once
// How much processor time a road's steps take per media second, relative to
// making one second of an intermediate, and how many processors each keeps
// busy: what the time left rests on for a kind of step that has not run yet
// (the final encode while the sources are still converted).
#include "converter/OptionRecords.h"

namespace velmora {

// Appending a second of an intermediate onto the joined file, and copying a
// second of a source's packets: reading and writing, no codec.
inline constexpr double kAppendCost = 0.01;
inline constexpr double kCopyCost = 0.02;

// Decoding a second of a source (or of the joined file) and encoding it as
// `record` asks.
double EncodeCost(const TOutputOptions &record);

// The online processors (at least 1).
int OnlineProcessors();

// The processors `tasks` tasks at once keep busy, each with `codecThreads`
// codec threads (0: one; TCustomFFmpeg::kLibraryThreads: as the codecs choose).
double BusyProcessors(int tasks, int codecThreads);

}  // namespace velmora
