#pragma once
// What a merge will do, known before anything is written: for every source
// what the merge does with it (scaling, turning, filling a stream it lacks,
// resampling, a new frame rate, or copying it as it is), which road the
// merge takes and why, and how large the output will about be. Values only,
// made from the plan by the merge's own settings functions; the window and
// velmora-join put them into words.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "libav/DisplayTurn.h"
#include "merge/MergePlan.h"
#include "merge/SmartPlan.h"

namespace velmora {

// Where black bands keep a scaled picture's shape.
enum class TPictureBands { None, LeftAndRight, TopAndBottom };

struct TPictureScale {
  int Width = 0;  // the output's frame
  int Height = 0;
  TPictureBands Bands = TPictureBands::None;
  bool Stretched = false;  // its shape differs from the frame's and is not kept
};

struct TSoundResample {
  int FromRate = 0, ToRate = 0;  // Hz
  int FromChannels = 0, ToChannels = 0;
};

struct TFrameRateChange {
  double From = 0, To = 0;  // frames per second
};

// What the merge does with one source, in the order it happens.
struct TSourceActions {
  bool Copied = false;  // its packets go into the output as they are
  TDisplayTurn Turn;    // turned upright (when it Turns())
  std::optional<TPictureScale> Scale;
  bool AddsBlack = false;    // no picture while another source has one
  bool AddsSilence = false;  // no sound while another source has some
  std::optional<TSoundResample> Resample;
  std::optional<TFrameRateChange> FrameRate;
  // On the smart road: whether its pictures are copied, and why not.
  std::optional<TSmartPart> Smart;
  // Its HDR pictures tone-mapped to the standard range (None: it has none).
  THdrKind ToStandardRange = THdrKind::None;
};

struct TSourcePlan {
  std::string Path;
  std::string Error;  // why it could not be opened; nothing else is known then
  TSourceMedia Media;
  TSourceActions Actions;
};

// Why the merge takes its road.
enum class TRoadReason {
  Reencoded,      // no copy was asked for
  StreamsMatch,   // a copy was asked for and every source's streams match
  StreamsDiffer,  // a copy was asked for, but a source differs (Mismatch says how)
  SmartJoin,      // the sources that match the model are copied, the others encoded to match
  SmartFallsBack, // the smart join cannot be made (Mismatch says why): one pass instead
};

// How a copy without re-encoding is asked for: not at all, only a copy, or
// a copy when the streams allow it and the merge with re-encoding otherwise.
// Smart: the sources that match copied, the others encoded to match them.
enum class TCopyRequest { None, Only, OrReencode, Smart };

struct TPlanRoad {
  bool Possible = true;  // false: only a copy was asked for and it cannot be made
  TMergeRoad Road = TMergeRoad::Intermediates;
  TRoadReason Reason = TRoadReason::Reencoded;
  std::string Mismatch;  // the stream comparison's finding (empty when they match)
};

// The road for the request, given the stream comparison's finding
// (CopyJoinMismatch; empty when the streams match or it was not made);
// `reencoded` is the road taken when the sources are not copied.
TPlanRoad ChooseRoad(TCopyRequest request, const std::string &mismatch,
                     TMergeRoad reencoded = TMergeRoad::Intermediates);

struct TMergePlanReport {
  std::vector<TSourcePlan> Sources;
  TPlanRoad Road;
  std::int64_t DurationUs = 0;        // the sources together; 0 when one is not known
  // Bit/s of the output's picture and sound (0: none); where the output's
  // record leaves the rate to the codec, the rate it is expected to take.
  int VideoBitRate = 0;
  int AudioBitRate = 0;
  std::int64_t EstimatedBytes = -1;   // the bit rates over the duration; -1: not known
  double EstimatedSeconds = -1;       // how long the road takes; -1: not estimated
};

// A source's average frame rate (0 when not known).
double FramesPerSecond(const TSourceMedia &media);

// The report of a plan whose sources were opened (their Media filled, or
// their Error set) for the merge taking `road`.
// `smart` is the smart plan when the road is the smart one.
TMergePlanReport PlanReport(const TMergePlan &plan, const TPlanRoad &road,
                            const TSmartPlan *smart = nullptr);

}  // namespace velmora
