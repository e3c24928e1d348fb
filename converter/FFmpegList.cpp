/*
 * Keeps the owned conversion tasks in a vector in which each position equals that task's Index.
 * Add, Extract and Swap rewrite Index so that the two stay equal, and every member takes the
 * recursive lock. count_ is an atomic copy of the size, refreshed after each change, so Count can
 * be read without the lock. Get, Extract and Swap throw EListError for any index outside
 * 0..size-1.
 */
#include "converter/FFmpegList.h"

namespace velmora {

EListError::EListError(int index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")") {}

int TFFmpegList::Add(std::unique_ptr<TFFmpeg> task) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  const int index = static_cast<int>(tasks_.size());
  task->Index = index;
  tasks_.push_back(std::move(task));
  count_ = static_cast<int>(tasks_.size());
  return index;
}

TFFmpeg &TFFmpegList::Get(int index) const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (index < 0 || index >= static_cast<int>(tasks_.size())) throw EListError(index);
  return *tasks_[index];
}

std::unique_ptr<TFFmpeg> TFFmpegList::Extract(int index) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (index < 0 || index >= static_cast<int>(tasks_.size())) throw EListError(index);
  std::unique_ptr<TFFmpeg> task = std::move(tasks_[index]);
  tasks_.erase(tasks_.begin() + index);
  // Tasks after the removed one move down by one place. For example, removing index 1 of 4
  // renumbers the old 2 and 3 as 1 and 2.
  for (int i = index; i < static_cast<int>(tasks_.size()); ++i) tasks_[i]->Index = i;
  count_ = static_cast<int>(tasks_.size());
  return task;
}

std::vector<std::unique_ptr<TFFmpeg>> TFFmpegList::ExtractAll() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // All tasks move out with their Index values left unchanged. The clear puts the moved-from
  // vector into a known empty state.
  std::vector<std::unique_ptr<TFFmpeg>> all = std::move(tasks_);
  tasks_.clear();
  count_ = 0;
  return all;
}

void TFFmpegList::Swap(int a, int b) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  const int size = static_cast<int>(tasks_.size());
  if (a < 0 || a >= size) throw EListError(a);
  if (b < 0 || b >= size) throw EListError(b);
  std::swap(tasks_[a], tasks_[b]);
  tasks_[a]->Index = a;
  tasks_[b]->Index = b;
}

TFFmpeg *TFFmpegList::FindByThread(std::thread::id thread) const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (const auto &task : tasks_)
    if (task->ThreadId == thread) return task.get();
  return nullptr;
}

// The pointers are not owners. An Extract or ExtractAll made afterwards hands ownership of a task
// to its caller.
std::vector<TFFmpeg *> TFFmpegList::Tasks() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::vector<TFFmpeg *> tasks;
  for (const auto &task : tasks_) tasks.push_back(task.get());
  return tasks;
}

}  // namespace velmora
