/*
 * Records a merge job's events and runs a job to its end for the tests. The listener's methods are
 * called from the job's thread. Each one stores its event under the lock and then wakes the main
 * thread. The fixture initialises the main thread, creates the source folder and attaches the
 * listener. Run then starts the job, and WaitForEnd serves the main thread until the listener
 * holds a result or the time limit passes.
 */
#include "JobFixture.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "libav/MainThread.h"
#include "merge/ListedSource.h"
#include "merge/PresetChoice.h"

namespace velmora::test {

namespace fs = std::filesystem;

namespace {

// A long time for any merge of the tests, also under the sanitizers.
constexpr auto kMergeTimeLimit = std::chrono::seconds(100);

}  // namespace

void RecordingListener::PhaseChanged(TMergePhase phase) {
  {
    // The lock is released before waiters are woken, so a waiter's check, which takes the same
    // lock through Result(), does not block.
    std::lock_guard<std::mutex> guard(lock_);
    phases_.push_back(phase);
  }
  TMainThread::NotifyWaiters();
}

void RecordingListener::SourceChanged(const TSourceStatus &status) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    sources_.push_back(status);
  }
  // Called after the status is stored and outside the lock, so the callback can read Sources()
  // without deadlocking.
  if (OnSource) OnSource(status);
  TMainThread::NotifyWaiters();
}

void RecordingListener::Progress(const TMergeProgressRecord &record) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    records_.push_back(record);
  }
  TMainThread::NotifyWaiters();
}

void RecordingListener::Ended(const TMergeResultRecord &result) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    result_ = result;
  }
  TMainThread::NotifyWaiters();
}

std::vector<TMergePhase> RecordingListener::Phases() const {
  std::lock_guard<std::mutex> guard(lock_);
  return phases_;
}

std::vector<TSourceStatus> RecordingListener::Sources() const {
  std::lock_guard<std::mutex> guard(lock_);
  return sources_;
}

std::optional<TMergeResultRecord> RecordingListener::Result() const {
  std::lock_guard<std::mutex> guard(lock_);
  return result_;
}

std::vector<TMergeProgressRecord> RecordingListener::Records() const {
  std::lock_guard<std::mutex> guard(lock_);
  return records_;
}

void JobFixture::SetUp() {
  TMainThread::Init();
  fs::create_directories(sourceFolder);
  // events is declared before job, so the job is destroyed first and never calls a destroyed
  // listener.
  job.SetListener(&events);
}

TMergePlan JobFixture::Plan(int preset, const std::vector<std::string> &files) const {
  TMergePlan plan;
  plan.OutputFolder = outputFolder;
  ChoosePreset(plan, preset);
  // The output folder and the preset are set before the sources are listed.
  ListSources(plan, files);
  return plan;
}

TMergeResultRecord JobFixture::WaitForEnd() {
  const bool ended = TMainThread::WaitWhileServing(
      [&] { return events.Result().has_value(); }, kMergeTimeLimit);
  EXPECT_TRUE(ended) << "gave up waiting for the merge's end";
  // On a timeout the test is already marked failed, and a default record is returned so the caller
  // can go on.
  return events.Result().value_or(TMergeResultRecord{});
}

TMergeResultRecord JobFixture::Run(const TMergePlan &plan) {
  job.Start(plan);
  return WaitForEnd();
}

std::string JobFixture::CopyToSources(const std::string &name, const std::string &made) const {
  const std::string path = (fs::path(sourceFolder) / name).string();
  // Overwrites a file of the same name, so a test can reuse a name.
  fs::copy_file(made, path, fs::copy_options::overwrite_existing);
  return path;
}

std::string JobFixture::Source(const std::string &name, const std::vector<std::string> &args) const {
  return CopyToSources(name, SharedMedia(name, args));
}

std::string JobFixture::ShortSource(const std::string &name) const {
  return CopyToSources(
      name, SharedMedia("job-short.mpg", {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=1", "-f",
                                          "lavfi", "-i", "sine=d=1", "-c:v", "mpeg1video", "-c:a",
                                          "mp2", "-f", "mpeg"}));
}

std::string JobFixture::LongSource(const std::string &name) const {
  return CopyToSources(name, LongMergeSource());
}

std::string JobFixture::Out(const std::string &name) const {
  return (fs::path(outputFolder) / name).string();
}

std::vector<std::string> JobFixture::OutputFiles() const {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code form makes a missing output folder give an empty list instead of throwing.
  for (const auto &entry : fs::directory_iterator(outputFolder, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace velmora::test
