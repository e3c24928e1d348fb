#pragma once
// A join: several inputs read one after another into one set of encoders.
// Each input is a part (segment) of the output with output stream records
// of its own; a later part shares the first part's encoders and output
// streams. The join owns the parts: which input stream feeds each part's
// record (silence or black pictures where the part's input lacks a kind of
// stream), the parts' bands and ends (each input's exact length, in whole
// pictures where the output has pictures), and the hand-over from one part
// to the next: the end of the part's input (its decoders drained and
// freed), the part closed (every stream filled or cut to its length), its
// state carried to the next part's records, the next input's clock set and
// its decoders opened. The engine owns one while its output joins its inputs.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/CustomFFmpeg.h"
#include "engine/RunState.h"

namespace velmora {

class TJoinParts {
 public:
  using RunState = TCustomFFmpeg::RunState;
  using TBands = TCustomFFmpeg::TBands;

  explicit TJoinParts(TCustomFFmpeg &engine) : engine_(engine) {}
  TJoinParts(const TJoinParts &) = delete;
  TJoinParts &operator=(const TJoinParts &) = delete;

  // ---- the parts ----
  // One part per input.
  int PartCount() const;
  bool LastPart(int part) const { return part + 1 >= PartCount(); }
  // The part being read: its input is the one the main loop reads.
  int CurrentPart() const { return current_; }
  // The output stream records of one part.
  std::span<OutputStreamRecord> PartRecords(RunState &run, int part) const;
  // The bands around the pictures of a part whose input set its own.
  std::optional<TBands> PartBands(int part) const;
  // The end of a part in `unit`, counted from the start of the output, or
  // -1 when it has no exact end (it ends where its streams end).
  std::int64_t PartEnd(int part, AVRational unit) const;

  // ---- a run ----
  // At set-up, before the streams are mapped: every output file holds
  // `partSize` streams; reading starts with the first part.
  void PrepareRun(int partSize);
  // The input stream that feeds `record` (its part is its fileIndex): a
  // stream of the part's input that the automatic choice takes, never a
  // sound file's cover picture. A part whose input lacks that kind of stream
  // takes its parameters from another input's stream and is fed by none
  // (`record.fillOnly`). -1 when no input has one.
  int ChooseSource(RunState &run, OutputStreamRecord &record) const;
  // Once the encoders are open: where each part ends, from each input's
  // -join_duration; -1 from the first input without one.
  void ComputeEnds(const RunState &run);

  // ---- the hand-over ----
  // The end of the current part's input as the main loop reads it: the
  // input ended, the part's outputs ended, the next input's decoders open.
  void HandOver(RunState &run);
  // The end of a part's input: its decoders drained and freed (only the
  // part being read holds decoders).
  void EndInput(RunState &run, int part);
  // The outputs' side: the part closed and its state carried to the next
  // part, whose input's clock starts where this part ends; after the last
  // part the encoders are drained and the loop ends.
  void EndOutputs(RunState &run, int part);
  void OpenDecoders(RunState &run, int part);
  // At the end of the run: the encoders, which all parts share, drained
  // once, through the current part's records.
  void Drain(RunState &run);

 private:
  // Every stream of the part made as long as the part: sound filled or cut,
  // pictures repeated (black where the input has none).
  void ClosePart(RunState &run, int part);
  // On the outputs' side as a part ends: its input checked (nothing
  // decodable fails the run), what it held noted, and the part (with those
  // after it) ended where its content ends when that is clearly short of
  // its stated length.
  void EndAtWhatWasRead(RunState &run, int part);
  // Hands the state of each stream of a finished part to the next part's
  // record: its counts, its held sound and its last picture.
  void CarryToNextPart(RunState &run, int part);

  TCustomFFmpeg &engine_;
  int partSize_ = 0;  // streams of one part
  int current_ = 0;
  // Where each part ends, in unit_ from the start of the output (-1: where
  // its streams end).
  std::vector<std::int64_t> ends_;
  // Where each part's decoded content ends in the engine's clock (-1: not
  // read to its end, or nothing decoded); written as the part's input ends
  // (on the reading thread while decoding ahead), read as its outputs end.
  std::vector<std::int64_t> readEndsUs_;
  AVRational unit_{1, AV_TIME_BASE};
  bool drained_ = false;
};

}  // namespace velmora
