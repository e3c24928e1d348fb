#pragma once
// The records of a smart merge: how a source that does not match the model
// is encoded to the model's parameters (into a part file of its own), and
// the join that copies the model's packets and the encoded parts' into the
// output, with the sound copied or encoded once.
#include <string>
#include <vector>

#include "converter/OptionRecords.h"
#include "merge/MergePlan.h"
#include "merge/SmartChoice.h"

namespace velmora {

// How a smart merge encodes pictures of one codec so that they follow the
// model's copied packets in one stream.
enum class TSetupCarriage {
  // Parameter sets with ids the model's do not use, repeated before every
  // key picture (H.264).
  OwnIds,
  // Sequence headers repeated before every key picture (MPEG-1, MPEG-2,
  // MPEG-4 Visual).
  Repeated,
};

struct TSmartEncoder {
  const char *Codec;    // the library's codec name of the model ("h264")
  const char *Encoder;  // the encoder that makes it ("libx264")
  TSetupCarriage Carriage;
};

// The encoder row for the model's codec; null when the smart road cannot
// encode pictures to follow it (its parameter sets could not be told apart).
const TSmartEncoder *SmartEncoderFor(const std::string &codec);

// Why the smart road cannot take these sources into a file of `extension`,
// as words for the merge's notes; empty when it can.
std::string SmartRefusal(const std::vector<TSmartFacts> &facts, const TSmartChoice &choice,
                         const std::string &extension);

// The record that encodes `source` to the model's pictures (in a QuickTime
// part file), with its sound copied, or as PCM at the model's rate and
// layout when the output's sound is encoded. `setupId` is the parameter
// set id of an OwnIds encoder.
TOutputOptions SmartPartRecord(const TMergePlan &plan, const TMergeSource &source,
                               const TSmartFacts &model, bool soundCopied, int setupId);

// The source whose sound the output's takes: the model's, else the first
// source's that has sound (-1: none has).
int SoundModel(const std::vector<TSmartFacts> &facts, const TSmartChoice &choice);

// The join's record: every picture copied, the sound copied or encoded
// once at the sound model's rate and layout, chapters and the recording
// time as on every road.
TOutputOptions SmartJoinRecord(const TMergePlan &plan, const std::vector<TSmartFacts> &facts,
                               const TSmartChoice &choice);

// The join's inputs: the copied sources as listed, each encoded one's part
// file; each part exactly its source's length when the sound is encoded.
std::vector<TInputOptions> SmartJoinInputs(const TMergePlan &plan, const TSmartChoice &choice,
                                           const std::vector<std::string> &partFiles);

}  // namespace velmora
