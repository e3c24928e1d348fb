/*
 * Collects the merge job's events under one mutex, so the job's thread can write them while the
 * main thread polls. Each event method updates the stored state, then sets a changed flag and
 * wakes the main thread's waiters. The main thread calls TakeChanged to learn whether anything is
 * new, then copies the state out with View, Statuses or Result. The constructor builds names and
 * statuses once, in source order, so each status's Index equals its position.
 */
#include "tools/JoinListener.h"

#include <algorithm>
#include <filesystem>

#include "libav/MainThread.h"

namespace velmora {

TJoinListener::TJoinListener(const std::vector<std::string> &sources) {
  for (const std::string &source : sources) {
    // Only the file name is kept, escaped by PrintableText, so neither directories nor control
    // characters reach the report.
    names_.push_back(PrintableText(std::filesystem::path(source).filename().string()));
    // Index is the position about to be filled: 0 for the first source, 1 for the second.
    statuses_.push_back({static_cast<int>(statuses_.size())});
  }
}

// Every caller already holds lock_, so changed_ is written under the same lock that TakeChanged
// reads it with.
void TJoinListener::Changed() {
  changed_ = true;
  TMainThread::NotifyWaiters();
}

void TJoinListener::PhaseChanged(TMergePhase phase) {
  std::lock_guard<std::mutex> guard(lock_);
  // The joining and encoding phases both count as the join in the view; any other phase clears it.
  joining_ = phase == TMergePhase::Joining || phase == TMergePhase::Encoding;
  Changed();
}

void TJoinListener::SourceChanged(const TSourceStatus &status) {
  std::lock_guard<std::mutex> guard(lock_);
  // A report naming no known source is dropped without waking anyone.
  if (status.Index < 0 || status.Index >= static_cast<int>(statuses_.size())) return;
  TSourceStatus &kept = statuses_[status.Index];
  kept.Percent = status.Percent;
  // Seconds never goes down: a report of 3 after one of 5 keeps 5.
  kept.Seconds = std::max(kept.Seconds, status.Seconds);
  // A progress report that comes while the sources are paused leaves the
  // state as it was.
  if (!status.Progress || status.State == TSourceState::Converting) kept.State = status.State;
  Changed();
}

void TJoinListener::Progress(const TMergeProgressRecord &record) {
  std::lock_guard<std::mutex> guard(lock_);
  progress_ = record;
  Changed();
}

void TJoinListener::Ended(const TMergeResultRecord &result) {
  std::lock_guard<std::mutex> guard(lock_);
  joining_ = false;
  result_ = result;
  Changed();
}

void TJoinListener::Reset() {
  std::lock_guard<std::mutex> guard(lock_);
  // Each row keeps its index and everything else returns to defaults; Changed is not called, so
  // nothing is woken.
  for (TSourceStatus &status : statuses_) status = {status.Index};
  joining_ = false;
  progress_ = {};
  result_.reset();
}

bool TJoinListener::TakeChanged() {
  std::lock_guard<std::mutex> guard(lock_);
  // Reading and clearing under one lock means a change that arrives later sets the flag again for
  // the next call.
  const bool changed = changed_;
  changed_ = false;
  return changed;
}

std::vector<TSourceStatus> TJoinListener::Statuses() const {
  std::lock_guard<std::mutex> guard(lock_);
  return statuses_;
}

TMergeView TJoinListener::View() const {
  std::lock_guard<std::mutex> guard(lock_);
  TMergeView view;
  // names_ and statuses_ were filled together in the constructor, so both have the same length.
  for (std::size_t i = 0; i < names_.size(); ++i)
    view.Rows.push_back({names_[i], statuses_[i].State, statuses_[i].Percent});
  view.Joining = joining_;
  view.Progress = progress_;
  return view;
}

std::optional<TMergeResultRecord> TJoinListener::Result() const {
  std::lock_guard<std::mutex> guard(lock_);
  return result_;
}

}  // namespace velmora
