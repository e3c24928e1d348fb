#include "tools/JoinListener.h"

#include <algorithm>
#include <filesystem>

#include "libav/MainThread.h"

namespace velmora {

TJoinListener::TJoinListener(const std::vector<std::string> &sources) {
  for (const std::string &source : sources) {
    view_.Rows.push_back({PrintableText(std::filesystem::path(source).filename().string())});
    statuses_.push_back({static_cast<int>(statuses_.size())});
  }
}

void TJoinListener::Changed() {
  changed_ = true;
  TMainThread::NotifyWaiters();
}

void TJoinListener::PhaseChanged(TMergePhase phase) {
  std::lock_guard<std::mutex> guard(lock_);
  view_.Joining = phase == TMergePhase::Joining || phase == TMergePhase::Encoding;
  Changed();
}

void TJoinListener::SourceChanged(const TSourceStatus &status) {
  std::lock_guard<std::mutex> guard(lock_);
  if (status.Index < 0 || status.Index >= static_cast<int>(view_.Rows.size())) return;
  TMergeView::TRow &row = view_.Rows[status.Index];
  row.Progress = status.Percent;
  // A progress report that comes while the sources are paused leaves the
  // state as it was.
  if (!status.Progress || status.State == TSourceState::Converting) row.State = status.State;
  TSourceStatus &kept = statuses_[status.Index];
  kept.Percent = status.Percent;
  kept.Seconds = std::max(kept.Seconds, status.Seconds);
  kept.State = row.State;
  Changed();
}

void TJoinListener::JoinProgress(int percent) {
  std::lock_guard<std::mutex> guard(lock_);
  view_.JoinProgress = percent;
  Changed();
}

void TJoinListener::Ended(const TMergeResultRecord &result) {
  std::lock_guard<std::mutex> guard(lock_);
  view_.Joining = false;
  result_ = result;
  Changed();
}

void TJoinListener::Reset() {
  std::lock_guard<std::mutex> guard(lock_);
  for (TMergeView::TRow &row : view_.Rows) row = {row.Name};
  for (TSourceStatus &status : statuses_) status = {status.Index};
  view_.Joining = false;
  view_.JoinProgress = 0;
  result_.reset();
}

bool TJoinListener::TakeChanged() {
  std::lock_guard<std::mutex> guard(lock_);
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
  return view_;
}

std::optional<TMergeResultRecord> TJoinListener::Result() const {
  std::lock_guard<std::mutex> guard(lock_);
  return result_;
}

}  // namespace velmora
