#pragma once
// The stream-copy road: sources whose streams match are joined without
// re-encoding: one task of the output converter reads them in their order
// and copies their packets into the output (the engine's join with every
// stream copied), so pause, resume, stop and progress work as on every road.
#include "merge/PartsRoad.h"

namespace velmora {

class TStreamCopyRoad : public TPartsRoad {
 public:
  using TPartsRoad::TPartsRoad;
  bool Prepare() override;
};

}  // namespace velmora
