#pragma once
// The intermediates road: every source is converted into an intermediate
// MPEG program stream (several at once on the source converter's threads),
// the intermediates are appended byte by byte into the first of them, and
// the joined file is encoded into the output.
#include <cstdint>
#include <string>
#include <vector>

#include "merge/Road.h"

namespace velmora {

class TIntermediatesRoad : public TRoad {
 public:
  using TRoad::TRoad;
  bool Prepare() override;
  std::vector<TRoadStep> Steps() const override;
  void Run() override;
  void TaskProgress(TConverterRole role, int task, int currentMs, int totalMs) override;
  void TaskEnded(TConverterRole role, int task, const TTaskEnd &end) override;
  void RunEnded(TConverterRole role) override;

 private:
  int Threads() const;
  int JoinStep() const { return static_cast<int>(host_.Plan().Sources.size()); }
  int EncodeStep() const { return JoinStep() + 1; }
  void SourcesEnded();
  // Appends the intermediates that exist onto the first; false when a stop
  // or a failure (its reason in `why`) ended the appends.
  bool AppendIntermediates(const std::vector<std::string> &parts, std::string &why);
  // Notes where each part's pictures and sound begin once they are joined.
  void RecordPartStarts(const std::vector<std::string> &parts);
  void JoinAndEncode();
  // The end after the final encode (or instead of it).
  void EndAfterJoin();

  std::vector<std::int64_t> videoStarts_, audioStarts_;
  TOutputOptions record_;
  std::string output_;
  bool finalFinished_ = false;
  std::string finalError_;
  std::string finalSetupError_;
};

}  // namespace velmora
