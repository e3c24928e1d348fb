#pragma once
// The one-pass road: one task of the output converter reads the sources in
// their order and feeds one set of final encoders, so every picture is
// decoded once and encoded once and no intermediate file is made. Each
// source is a part of the engine's join: its own bands around its pictures
// and its exact length, with silence or black pictures where it lacks a
// stream.
#include "merge/PartsRoad.h"

namespace velmora {

class TOnePassRoad : public TPartsRoad {
 public:
  using TPartsRoad::TPartsRoad;
  bool Prepare() override;
};

}  // namespace velmora
