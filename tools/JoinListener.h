#pragma once
// What velmora-join keeps of the merge job's events: a view of the sources'
// states and the join for its progress report, and the result once the
// merge has ended. The job's thread writes it, the main thread reads it;
// each change wakes the main thread.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "merge/MergeJob.h"
#include "tools/JoinProgress.h"

namespace velmora {

class TJoinListener : public TMergeListener {
 public:
  // The sources' paths, in their order.
  explicit TJoinListener(const std::vector<std::string> &sources);

  void PhaseChanged(TMergePhase phase) override;
  void SourceChanged(const TSourceStatus &status) override;
  void Progress(const TMergeProgressRecord &record) override;
  void Ended(const TMergeResultRecord &result) override;

  // Forgets a merge that could not start, before the next one.
  void Reset();
  // Whether anything changed since the last call.
  bool TakeChanged();
  TMergeView View() const;
  // Each source's last reported state, seconds and percent.
  std::vector<TSourceStatus> Statuses() const;
  // The result, once the merge has ended.
  std::optional<TMergeResultRecord> Result() const;

 private:
  void Changed();

  mutable std::mutex lock_;
  std::vector<std::string> names_;     // the sources' file names, printable
  std::vector<TSourceStatus> statuses_;  // the view's rows are made from these
  bool joining_ = false;
  TMergeProgressRecord progress_;
  bool changed_ = false;
  std::optional<TMergeResultRecord> result_;
};

}  // namespace velmora
