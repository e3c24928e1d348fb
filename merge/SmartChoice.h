#pragma once
// The smart road's choice: the output takes the video parameters of the
// sources that hold most of the merge's duration (the model), those
// sources' packets are copied, and every other source is encoded to the
// model's parameters. The sound is copied only when every source's sound
// matches the model's. Values only, from each source's facts.
#include <string>
#include <vector>

#include "merge/SmartFacts.h"

namespace velmora {

// Why a source is encoded rather than copied: the first of its parameters
// that differs from the model's, in the order of TSmartReason.
enum class TSmartReason {
  None,
  NoPicture,  // it has no video stream
  Codec,
  Size,
  SampleAspect,
  FrameRate,
  PixelFormat,
  Profile,  // after the size, rate and format, which often decide the level
  Level,
  FieldOrder,
  Colour,
  Turn,
  Setup,  // the same parameters, but other decoder setup (other encoder settings)
  Sound,  // its pictures are copied, but its sound differs: the sound is encoded
};

struct TSmartPart {
  bool Copied = false;  // its video packets go into the output as they are
  // Why its video is encoded; for a copied part, Sound when the sound of
  // the whole output is encoded because this part's differs.
  TSmartReason Reason = TSmartReason::None;
};

struct TSmartChoice {
  int Model = -1;  // the source whose parameters the output takes (-1: no source has pictures)
  // Every source's sound matches the model's (or none has sound): the sound
  // is copied; otherwise the whole sound track is encoded once.
  bool SoundCopied = true;
  std::vector<TSmartPart> Parts;  // one per source, in their order
  // How many sources are encoded.
  int Encoded() const;
};

// The first parameter of `video` that differs from `model`'s (None: none).
TSmartReason VideoDifference(const TSmartVideo &video, const TSmartVideo &model);
// Whether two sources' sound can follow each other in one copied stream.
bool SameSound(const TSmartFacts &a, const TSmartFacts &b);

// The choice for these sources, in their order.
TSmartChoice ChooseSmartParts(const std::vector<TSmartFacts> &sources);

}  // namespace velmora
