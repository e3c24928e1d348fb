/*
 * Helpers for tests that start a merge from the window and wait on the main thread until it ends.
 * The fixture's change listener wakes the main thread's waiters whenever the form changes, so
 * `WaitFor` re-checks its predicate under the form's lock until it holds or the time limit passes.
 * `Merge` records the finished-merge count, clicks start and waits for that count to rise.
 * `EventGate` holds a converter thread at one point until the test calls `Open`.
 */
#include "MergeFixture.h"

#include <chrono>
#include <fstream>

#include "libav/MainThread.h"

namespace velmora::test {

namespace fs = std::filesystem;

namespace {

// A long time for any merge of the tests, also under the sanitizers.
constexpr auto kMergeTimeLimit = std::chrono::seconds(100);

}  // namespace

void EventGate::Pass() {
  std::unique_lock<std::mutex> guard(lock_);
  // Only the first Pass blocks; any later call returns at once, so a handler can call it on every
  // event.
  if (reached_) return;
  reached_ = true;
  TMainThread::NotifyWaiters();
  // The predicate guards against spurious wake-ups, and the wait releases the lock so Open can set
  // `open_`.
  opened_.wait(guard, [this] { return open_; });
}

bool EventGate::Reached() const {
  std::lock_guard<std::mutex> guard(lock_);
  return reached_;
}

void EventGate::Open() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    open_ = true;
  }
  // Notifies after the lock is dropped, so woken threads need not wait for it again.
  opened_.notify_all();
}

void MergeFixture::SetUp() {
  FormFixture::SetUp();
  // Each change of the form wakes the main thread's waiters, so a pending WaitFor checks its
  // predicate again.
  form->SetChangeListener([] { TMainThread::NotifyWaiters(); });
}

bool MergeFixture::WaitFor(const std::function<bool()> &done) {
  const bool reached = TMainThread::WaitWhileServing(
      [&] {
        // The predicate reads form state that converter threads also write, so it runs under the
        // form's lock.
        auto lock = form->Lock();
        return done();
      },
      kMergeTimeLimit);
  // On timeout the window's log is printed, to show how far the merge got.
  EXPECT_TRUE(reached) << "gave up waiting\n" << form->mmoLog.Text();
  return reached;
}

TMergeResult MergeFixture::Result() {
  auto lock = form->Lock();
  return form->LastMerge;
}

TMergeResult MergeFixture::WaitForMergeEnd(int count) {
  // The count rises once per finished merge, so a value above `count` means one ended after the
  // start.
  WaitFor([&] { return form->LastMerge.Count > count; });
  return Result();
}

TMergeResult MergeFixture::Merge() {
  // Read before the click, so an earlier merge's result is never taken as this one's.
  const int count = Result().Count;
  form->btnStartClick();
  return WaitForMergeEnd(count);
}

std::string MergeFixture::Out(const std::string &name) const {
  return (fs::path(outputFolder) / name).string();
}

std::string MergeFixture::LongSource(const std::string &name) const {
  const std::string path = (fs::path(sourceFolder) / name).string();
  fs::copy_file(LongMergeSource(), path, fs::copy_options::overwrite_existing);
  return path;
}

void MergeFixture::ReportOften() {
  form->SourceConverter.SetProgressInterval(100);
  form->JoinConverter.SetProgressInterval(100);
}

std::string MergeFixture::Checksum(const std::string &path) { return FileChecksum(path); }

std::string MergeFixture::FormatName(const std::string &path) { return ProbeFormatName(path); }

std::string MergeFixture::StreamEntry(const std::string &path, const std::string &type,
                                      const std::string &entry) {
  return ProbeStreamEntry(path, type, entry);
}

}  // namespace velmora::test
