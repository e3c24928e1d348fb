// The converter component with real conversions of tiny files: event
// sequences, thread mode, pause, stop, errors and log delivery. Every wait
// is on an event, never on time.
#include "converter/FFmpegVCL.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "libav/FFmpegLoader.h"
#include "libav/MainThread.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// One OnTerminate call, plus snapshots of the other tasks taken under the log's lock at the moment
// of the event.
struct TerminateRecord {
  int index;
  bool finished;
  bool exception;
  std::string message;
  // The reporting task is never in this set, even though it may still count as running while its
  // own event fires.
  std::set<int> runningAtThatTime;
  std::set<int> startedAtThatTime;  // running or already ended
};

// Records the component's events and lets a test wait for the end of a run.
class EventLog {
 public:
  // The handlers capture this pointer and the component stores them, so the log must outlive every
  // event the component can raise.
  explicit EventLog(TFFmpegVCL &component) : component_(component) {
    component.OnTerminate = [this](int index, bool finished, bool exception,
                                   const std::string &message) {
      std::lock_guard<std::mutex> guard(lock_);
      std::set<int> running;
      std::set<int> started;
      for (int i = 0; i < component_.TaskCount(); ++i) {
        const TFFmpeg &task = component_.Task(i);
        // A task counts as started when it is running or has already terminated. This is what lets
        // a test check that threads were given out in list order.
        if (task.Running() && i != index) running.insert(i);
        if (task.Running() || task.IsTerminated()) started.insert(i);
      }
      // Index -1 is the run-end event that comes after every task's own event.
      terminates_.push_back({index, finished, exception, message, running, started});
      // Wakes WaitForRunEnd, which checks its condition again on every recorded terminate.
      changed_.notify_all();
    };
    component.OnLog = [this](int index, TLogLevel level, const std::string &message) {
      std::lock_guard<std::mutex> guard(lock_);
      logs_.push_back({index, level, message});
    };
    component.OnProgress = [this](int index, int, int, int, float, float, std::int64_t, int) {
      std::lock_guard<std::mutex> guard(lock_);
      // The map's operator[] starts a task's count at zero on its first report.
      progressCount_[index]++;
    };
  }
  // The handlers point here: every worker must be gone before this goes.
  ~EventLog() {
    // Every worker is stopped and joined first, so no handler can still be running when the fields
    // it touches are destroyed. Only after that are the handlers cleared.
    for (int i = 0; i < component_.TaskCount(); ++i) component_.Task(i).StopAndWait();
    component_.OnTerminate = nullptr;
    component_.OnLog = nullptr;
    component_.OnProgress = nullptr;
  }
  void WaitForRunEnd() {
    std::unique_lock<std::mutex> lock(lock_);
    // The run is over when the latest recorded terminate is the -1 event. If it has already
    // arrived, the wait returns at once.
    changed_.wait(lock, [this] { return !terminates_.empty() && terminates_.back().index == -1; });
  }
  std::vector<TerminateRecord> Terminates() {
    std::lock_guard<std::mutex> guard(lock_);
    // The records are copied under the lock, so a caller can walk them while workers are still
    // appending.
    return terminates_;
  }
  std::vector<int> TerminateOrder() {
    std::vector<int> order;
    for (const auto &t : Terminates()) order.push_back(t.index);
    return order;
  }
  struct LogRecord {
    int index;
    TLogLevel level;
    std::string message;
  };
  std::vector<LogRecord> Logs() {
    std::lock_guard<std::mutex> guard(lock_);
    return logs_;
  }
  // A task with no report yet gets a count of zero, which is inserted as a side effect.
  int ProgressCount(int index) {
    std::lock_guard<std::mutex> guard(lock_);
    return progressCount_[index];
  }

 private:
  TFFmpegVCL &component_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<TerminateRecord> terminates_;
  std::vector<LogRecord> logs_;
  std::map<int, int> progressCount_;
};

class ConverterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    source_ = new test::TempDir;
    // A half-second test pattern with a sine tone, 64x48 at 25 frames per second, in MPEG-1 video
    // and MP2 audio. It is built once for the whole suite and keeps every conversion short.
    test::Ffmpeg({"-f", "lavfi", "-i", "testsrc2=d=0.5:s=64x48:r=25", "-f", "lavfi", "-i",
                  "sine=d=0.5", "-c:v", "mpeg1video", "-c:a", "mp2", source_->file("source.mpg")});
  }
  static void TearDownTestSuite() {
    delete source_;
    // The pointer is cleared so that a later suite cannot use the freed folder.
    source_ = nullptr;
  }
  void SetUp() override {
    // A failed fixture would otherwise only skip the tests.
    ASSERT_TRUE(fs::exists(Source())) << "the source fixture was not made";
    // Runs on the test's own thread for each test, before the libraries are loaded and before any
    // task exists.
    TMainThread::Init();
    ASSERT_TRUE(component.LoadLibraries("")) << component.LastError();
  }
  static std::string Source() { return source_->file("source.mpg"); }

  // A stream-copy task into a file of the temporary folder.
  int AddCopyTask(const std::string &outputName) {
    // EXPECT is used here instead of ASSERT because gtest's ASSERT macros can only be used in
    // functions that return void.
    const int index = component.CreateTask(Source());
    EXPECT_GE(index, 0) << component.LastError();
    TOutputOptions output;
    InitOutputOptions(output);
    // Both streams are copied without re-encoding, which keeps each task short.
    output.VideoCodec = "copy";
    output.AudioCodec = "copy";
    EXPECT_TRUE(component.SetTaskOutput(index, dir.file(outputName), &output))
        << component.LastError();
    return index;
  }
  void AddCopyTasks(int count) {
    // The names out0.mpg, out1.mpg and so on match the task indexes only when the component starts
    // out empty.
    for (int i = 0; i < count; ++i) AddCopyTask("out" + std::to_string(i) + ".mpg");
  }

  // Static because SetUpTestSuite builds it before any fixture object exists. The per-test dir
  // receives the outputs.
  static test::TempDir *source_;
  test::TempDir dir;
  TFFmpegVCL component;
};
test::TempDir *ConverterTest::source_ = nullptr;

TEST_F(ConverterTest, SequentialModeRunsTasksInOrderAndReturnsAfterAll) {
  AddCopyTasks(3);
  EventLog events(component);
  // A thread count of 0 runs the tasks one after another on the calling thread and returns only
  // after all of them, so no wait is needed.
  component.StartTasks(0);
  EXPECT_EQ(events.TerminateOrder(), (std::vector<int>{0, 1, 2, -1}));
  for (const auto &t : events.Terminates()) {
    EXPECT_TRUE(t.finished) << t.index;
    EXPECT_FALSE(t.exception) << t.message;
  }
  for (int i = 0; i < 3; ++i) EXPECT_GT(fs::file_size(dir.file("out" + std::to_string(i) + ".mpg")), 0u);
}

TEST_F(ConverterTest, ThreadModeRunsAtMostTheThreadCountAtOnceInListOrder) {
  AddCopyTasks(5);
  EventLog events(component);
  component.StartTasks(2);
  events.WaitForRunEnd();
  const auto terminates = events.Terminates();
  // Six events: one for each of the five tasks, then the run end.
  ASSERT_EQ(terminates.size(), 6u);
  EXPECT_EQ(terminates.back().index, -1);
  std::set<int> seen;
  for (const auto &t : terminates) {
    if (t.index < 0) continue;
    EXPECT_TRUE(t.finished);
    // The + 1 counts the reporting task itself, so at most two tasks were busy at any event.
    EXPECT_LE(t.runningAtThatTime.size() + 1, 2u);
    // Every task running at an event must have all lower indexes started already. For example, if
    // task 3 is running, tasks 0, 1 and 2 must be running or finished.
    for (int running : t.runningAtThatTime)  // a task runs only after those before it started
      for (int earlier = 0; earlier < running; ++earlier)
        EXPECT_TRUE(t.startedAtThatTime.count(earlier)) << earlier << " before " << running;
    seen.insert(t.index);
  }
  EXPECT_EQ(seen.size(), 5u);
}

TEST_F(ConverterTest, AThreadCountAboveTheTaskCountStartsEveryTaskAtOnce) {
  AddCopyTasks(3);
  // Pausing before the start holds each task at its first check, so all three stay alive together.
  for (int i = 0; i < 3; ++i) component.Task(i).RunControl().Pause();  // held at the first check
  EventLog events(component);
  component.StartTasks(10);
  for (int i = 0; i < 3; ++i) {
    // All three reach the hold, which shows that a thread count of 10 with three tasks starts
    // every task at once.
    component.Task(i).RunControl().WaitUntilHolding();
    EXPECT_TRUE(component.Task(i).Running());
  }
  component.ResumeTasks();
  events.WaitForRunEnd();
  // Three task events and the run end.
  EXPECT_EQ(events.Terminates().size(), 4u);
}

TEST_F(ConverterTest, StartingNothingOrTasksThatRanFiresNothing) {
  EventLog events(component);
  // With no tasks, neither mode fires any event, not even a run end.
  component.StartTasks(0);
  component.StartTasks(2);
  EXPECT_TRUE(events.Terminates().empty());
  AddCopyTasks(2);
  component.StartTasks(0);
  EXPECT_EQ(events.Terminates().size(), 3u);
  // Tasks that have already run are not run again, so both starts add nothing.
  component.StartTasks(0);
  component.StartTasks(3);
  EXPECT_EQ(events.Terminates().size(), 3u);
}

TEST_F(ConverterTest, StopTasksEndsRunningTasksAndTerminatesWaitingOnes) {
  AddCopyTasks(5);
  for (int i = 0; i < 5; ++i) component.Task(i).RunControl().Pause();
  EventLog events(component);
  // With two threads, tasks 0 and 1 reach their hold while tasks 2 to 4 wait. StopTasks returns
  // only after every terminate, so the events are read at once.
  component.StartTasks(2);
  component.Task(0).RunControl().WaitUntilHolding();
  component.Task(1).RunControl().WaitUntilHolding();
  component.StopTasks();
  const auto terminates = events.Terminates();
  // Tasks that never started still get their own terminate event, in list order.
  ASSERT_EQ(events.TerminateOrder(), (std::vector<int>{0, 1, 2, 3, 4, -1}));
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(terminates[i].finished) << i;
    EXPECT_FALSE(terminates[i].exception) << i;
    // A stop is reported as unfinished, with no exception and an empty message.
    EXPECT_EQ(terminates[i].message, "");
  }
  // The run-end event reports finished as true even after a stop.
  EXPECT_TRUE(terminates[5].finished);
}

TEST_F(ConverterTest, PauseHaltsProgressAndResumeFinishesAValidOutput) {
  AddCopyTask("paused.mpg");
  component.SetProgressInterval(100);
  component.Task(0).RunControl().Pause();
  EventLog events(component);
  component.StartTasks(1);
  component.Task(0).RunControl().WaitUntilHolding();
  // Snapshots of the progress count and the file size while the task is held; neither may change
  // during a second pause.
  const int progressWhileHeld = events.ProgressCount(0);
  const auto sizeWhileHeld = fs::file_size(dir.file("paused.mpg"));
  component.PauseTasks();  // pausing a held task again changes nothing
  EXPECT_EQ(events.ProgressCount(0), progressWhileHeld);
  EXPECT_EQ(fs::file_size(dir.file("paused.mpg")), sizeWhileHeld);
  EXPECT_TRUE(events.Terminates().empty());
  component.ResumeTasks();
  events.WaitForRunEnd();
  ASSERT_EQ(events.TerminateOrder(), (std::vector<int>{0, -1}));
  EXPECT_TRUE(events.Terminates()[0].finished);
  // After the resume the file keeps growing, and a probe finds both streams, which shows the held
  // task wrote a usable file.
  EXPECT_GT(fs::file_size(dir.file("paused.mpg")), sizeWhileHeld);
  TAVProbe probe;
  ASSERT_TRUE(probe.LoadFile(dir.file("paused.mpg"))) << probe.LastError();
  EXPECT_EQ(probe.StreamCount(), 2);
}

TEST_F(ConverterTest, StopTasksOnAPausedTaskReturnsAfterItsTerminateEvent) {
  AddCopyTask("stopped.mpg");
  component.Task(0).RunControl().Pause();
  EventLog events(component);
  component.StartTasks(1);
  component.Task(0).RunControl().WaitUntilHolding();
  component.StopTasks();
  // Stopping a held task still delivers its terminate before StopTasks returns, followed by the
  // run end.
  EXPECT_EQ(events.TerminateOrder(), (std::vector<int>{0, -1}));
  EXPECT_FALSE(events.Terminates()[0].finished);
}

TEST_F(ConverterTest, PauseInSequentialModeChangesNothing) {
  AddCopyTasks(2);
  EventLog events(component);
  // The init-capture copies the EventLog handler that is installed right now, so the wrapper still
  // records through it.
  component.OnTerminate = [&, inner = component.OnTerminate](int i, bool f, bool e,
                                                              const std::string &m) {
    // StartTasks(0) blocks the caller until the run is over, so a handler is the only place a
    // pause can be issued. Task 1 still finishes.
    if (i == 0) component.PauseTasks();  // from a handler: the only way in this mode
    inner(i, f, e, m);
  };
  component.StartTasks(0);
  EXPECT_EQ(events.TerminateOrder(), (std::vector<int>{0, 1, -1}));
  EXPECT_TRUE(events.Terminates()[1].finished);
}

TEST_F(ConverterTest, DeleteTaskRenumbersTheTasksAfterIt) {
  AddCopyTasks(3);
  // The old task 2 becomes index 1 but keeps its output, out2.mpg.
  component.DeleteTask(1);
  ASSERT_EQ(component.TaskCount(), 2);
  EventLog events(component);
  component.StartTasks(0);
  EXPECT_EQ(events.TerminateOrder(), (std::vector<int>{0, 1, -1}));
  EXPECT_TRUE(fs::exists(dir.file("out2.mpg")));
  // An index past the end throws EListError instead of returning a failure.
  EXPECT_THROW(component.DeleteTask(5), EListError);
}

TEST_F(ConverterTest, ATaskWithoutOutputIsRefusedOnTheCallingThread) {
  // A task that has a source but no output.
  const int index = component.CreateTask(Source());
  ASSERT_EQ(index, 0) << component.LastError();
  EventLog events(component);
  // Even in thread mode, the refusal is reported without any worker being started.
  component.StartTasks(1);
  events.WaitForRunEnd();
  const auto terminates = events.Terminates();
  ASSERT_EQ(terminates.size(), 2u);
  EXPECT_EQ(terminates[0].index, 0);
  EXPECT_FALSE(terminates[0].finished);
  EXPECT_TRUE(terminates[0].exception);
  EXPECT_EQ(terminates[0].message, "At least one output file must be specified");
  // A default-constructed thread id means the task never got a thread of its own.
  EXPECT_EQ(component.Task(0).ThreadId.load(), std::thread::id());
  bool logged = false;
  for (const auto &log : events.Logs())
    logged |= log.index == 0 && log.level == llQuiet &&
              log.message == "At least one output file must be specified";
  // The refusal's message also goes to OnLog for task 0, at level llQuiet.
  EXPECT_TRUE(logged);
}

TEST_F(ConverterTest, ErrorsReachLastErrorAndEndOnlyTheirTask) {
  EXPECT_EQ(component.CreateTask(dir.file("missing.mpg")), -1);
  // The missing source is refused at creation: -1 comes back, and the message is the path followed
  // by the system's error text.
  EXPECT_EQ(component.LastError(), dir.file("missing.mpg") + ": no such file or directory");
  const int index = component.CreateTask(Source());
  TOutputOptions output;
  InitOutputOptions(output);
  output.FrameSize = "353x288";
  EXPECT_FALSE(component.SetTaskOutput(index, dir.file("bad.mpg"), &output));
  // 353 is odd, so this frame size is refused before any run.
  EXPECT_EQ(component.LastError(), "Frame size must be a multiple of 2");
  EXPECT_THROW(component.SetTaskOutput(7, dir.file("x.mpg"), nullptr), EListError);
  // This second call exists only to read the message, since EXPECT_THROW does not give access to
  // the exception.
  try {
    component.SetTaskOutput(7, dir.file("x.mpg"), nullptr);
  } catch (const EListError &e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (7)");
  }
}

TEST_F(ConverterTest, AnErrorDuringATranscodeEndsOnlyThatTask) {
  AddCopyTask("first.mpg");
  const int failing = component.CreateTask(Source());
  TOutputOptions output;
  InitOutputOptions(output);
  output.VideoCodec = output.AudioCodec = "copy";
  // Copying the audio stream cannot be combined with a volume change. The task is accepted here
  // but fails once its transcode begins.
  output.AudioVolume = 100;  // a volume change needs decoded samples
  ASSERT_TRUE(component.SetTaskOutput(failing, dir.file("failing.mpg"), &output));
  AddCopyTask("third.mpg");
  EventLog events(component);
  component.StartTasks(2);
  events.WaitForRunEnd();
  const std::string message = "-acodec copy and -vol are incompatible (frames are not decoded)";
  std::map<int, TerminateRecord> byIndex;
  // The events are keyed by index, so the checks do not depend on which thread finished first.
  for (const auto &t : events.Terminates()) byIndex[t.index] = t;
  ASSERT_EQ(byIndex.size(), 4u);
  EXPECT_TRUE(byIndex[0].finished);
  EXPECT_TRUE(byIndex[2].finished);
  EXPECT_FALSE(byIndex[1].finished);
  EXPECT_TRUE(byIndex[1].exception);
  EXPECT_EQ(byIndex[1].message, message);
  bool logged = false;
  for (const auto &log : events.Logs())
    logged |= log.index == 1 && log.level == llQuiet && log.message == message;
  EXPECT_TRUE(logged);
}

// Destroying the component while both tasks are held must stop them and wait for both terminate
// events before the destructor returns.
TEST_F(ConverterTest, FreeingTheComponentStopsAndWaitsForRunningTasks) {
  std::atomic<int> terminated{0};
  {
    TFFmpegVCL local;
    for (int i = 0; i < 2; ++i) {
      const int index = local.CreateTask(Source());
      TOutputOptions output;
      InitOutputOptions(output);
      output.VideoCodec = output.AudioCodec = "copy";
      ASSERT_TRUE(local.SetTaskOutput(index, dir.file("f" + std::to_string(i) + ".mpg"), &output));
      local.Task(index).RunControl().Pause();
    }
    local.OnTerminate = [&](int index, bool, bool, const std::string &) {
      if (index >= 0) ++terminated;
    };
    local.StartTasks(2);
    // Only task 0's hold is awaited; task 1 may or may not have reached its own.
    local.Task(0).RunControl().WaitUntilHolding();
  }
  EXPECT_EQ(terminated, 2);
}

TEST_F(ConverterTest, LogLinesReachTheRightTaskOrTheMainThread) {
  AddCopyTask("logged.mpg");
  EventLog events(component);
  component.SetLogLevel(llInfo);
  // The two fragments are joined into one line at the first newline. "second" forms its own line,
  // and "rest" has no newline, so it is not yet delivered.
  ff.av_log(nullptr, AV_LOG_INFO, "from the main ");
  ff.av_log(nullptr, AV_LOG_INFO, "thread\nsecond\nrest");
  // A line written from a thread that is neither the main thread nor a task's thread never reaches
  // OnLog, even at error level. That is why only two records are seen.
  std::thread foreign([] { ff.av_log(nullptr, AV_LOG_ERROR, "foreign line\n"); });
  foreign.join();
  component.SetLogLevel(llError);
  // Below the new level, so it is dropped.
  ff.av_log(nullptr, AV_LOG_INFO, "dropped\n");
  const auto logs = events.Logs();
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0].index, -1);
  EXPECT_EQ(logs[0].message, "from the main thread");
  EXPECT_EQ(logs[0].level, llInfo);
  EXPECT_EQ(logs[1].message, "second");
}

TEST_F(ConverterTest, PreviewBitmapsAreDeliveredOnTheMainThread) {
  AddCopyTask("preview.mpg");
  std::thread::id deliveredOn;
  int deliveredIndex = -2;
  component.OnPreviewBitmap = [&](int index, const TBitmap &bitmap, int frame, std::int64_t) {
    deliveredOn = std::this_thread::get_id();
    deliveredIndex = index;
    EXPECT_EQ(bitmap.Width, 4);
    EXPECT_EQ(frame, 7);
  };
  TBitmap bitmap;
  bitmap.SetSize(4, 2);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // Called from a worker thread; the handler must still run on the test thread, which is the one
    // serving in WaitWhileServing.
    component.HandlePreviewBitmap(component.Task(0), bitmap, 7, 0);
    done = true;
    // Wakes the waiter so it checks done again.
    TMainThread::NotifyWaiters();
  });
  TMainThread::WaitWhileServing([&] { return done.load(); });
  worker.join();
  EXPECT_EQ(deliveredOn, std::this_thread::get_id());
  EXPECT_EQ(deliveredIndex, 0);
}

TEST_F(ConverterTest, PropertiesKeepTheirRules) {
  component.SetProgressInterval(50);
  // Values below 100 are raised to 100, while 101 is kept as given.
  EXPECT_EQ(component.ProgressInterval(), 100);
  component.SetProgressInterval(101);
  EXPECT_EQ(component.ProgressInterval(), 101);
  EXPECT_EQ(TFFmpegVCL::Version(), "2.4a");
  component.SetLogLevel(llDebug);
  // The component's level is passed through to the library, for example llDebug becomes
  // AV_LOG_DEBUG.
  EXPECT_EQ(ff.av_log_get_level(), AV_LOG_DEBUG);
  AddCopyTask("flags.mpg");
  component.SetPreview(true);
  EXPECT_EQ(component.Task(0).PreviewFlags & kPreviewWindow, kPreviewWindow);
  component.SetPreviewBitmap(true);
  component.SetPreview(false);
  // Turning preview off clears only the window bit, so the bitmap bit set just before remains.
  EXPECT_EQ(component.Task(0).PreviewFlags, kPreviewBitmap);
}

TEST_F(ConverterTest, RandomStartPauseResumeStopRoundsNeverLoseATerminateEvent) {
  // A fixed seed makes all 200 rounds the same on every run, so a failing round can be repeated.
  std::mt19937 random(12345);
  for (int round = 0; round < 200; ++round) {
    component.RemoveAllTasks();
    // Each round uses 1 to 3 tasks, a thread count of 1 to 3, and 0 to 3 random pause, resume or
    // stop calls.
    const int taskCount = 1 + static_cast<int>(random() % 3);
    AddCopyTasks(taskCount);
    EventLog events(component);
    component.StartTasks(1 + static_cast<int>(random() % 3));
    const int actions = static_cast<int>(random() % 4);
    for (int a = 0; a < actions; ++a) {
      switch (random() % 3) {
        case 0: component.PauseTasks(); break;
        case 1: component.ResumeTasks(); break;
        default: component.StopTasks(); break;
      }
    }
    // A final resume releases any remaining pause, so the run can end and WaitForRunEnd returns.
    component.ResumeTasks();
    events.WaitForRunEnd();
    std::multiset<int> ended;
    for (const auto &t : events.Terminates()) ended.insert(t.index);
    ASSERT_EQ(ended.size(), static_cast<std::size_t>(taskCount + 1)) << "round " << round;
    // Each task index and the run end, -1, must appear exactly once, whatever the mix of calls.
    for (int i = -1; i < taskCount; ++i) ASSERT_EQ(ended.count(i), 1u) << "round " << round;
  }
}

// A sequential run can only be stopped from an event handler; the tasks
// still waiting then end from short-lived threads once the handler returns.
TEST_F(ConverterTest, StopTasksFromAHandlerOfASequentialRunEndsEveryTask) {
  for (const char *event : {"progress", "terminate"}) {
    SCOPED_TRACE(event);
    component.RemoveAllTasks();
    AddCopyTasks(3);
    component.SetProgressInterval(100);
    EventLog events(component);
    if (std::string(event) == "progress") {
      // This replaces the log's progress handler, so StopTasks is issued at the first progress
      // report of the run.
      component.OnProgress = [&](int, int, int, int, float, float, std::int64_t, int) {
        component.StopTasks();
      };
    } else {
      component.OnTerminate = [&, inner = component.OnTerminate](int i, bool f, bool e,
                                                                  const std::string &m) {
        inner(i, f, e, m);
        // Stops only after task 0's own event has been recorded through the wrapped handler.
        if (i == 0) component.StopTasks();
      };
    }
    component.StartTasks(0);  // returns once the run is over
    const std::vector<int> order = events.TerminateOrder();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.back(), -1);
    EXPECT_EQ(std::set<int>(order.begin(), order.end() - 1), (std::set<int>{0, 1, 2}));
    for (const auto &t : events.Terminates())
      if (t.index > 0) {
        // Tasks after 0 were still waiting when the stop came, so they end as unfinished.
        EXPECT_FALSE(t.finished) << t.index;  // never ran
      }
  }
}

// Removing every task while a threaded run goes on: from the main thread,
// which waits for the removed tasks, and from a task's progress handler,
// which cannot. Either way the removed tasks are silent from the call on,
// the run's end comes once, before the call returns, and the component
// runs new tasks afterwards.
TEST_F(ConverterTest, RemovingAllTasksDuringAThreadedRunEndsTheRunOnceAndSilencesThem) {
  for (const bool fromHandler : {false, true}) {
    SCOPED_TRACE(fromHandler ? "from a progress handler" : "from the main thread");
    component.RemoveAllTasks();
    AddCopyTasks(4);
    component.SetProgressInterval(100);
    // Three tasks run, the fourth waits for a thread; those held stop at
    // their first check. From the handler, task 0 runs to its last report.
    for (int i = fromHandler ? 1 : 0; i < 3; ++i) component.Task(i).RunControl().Pause();
    EventLog events(component);
    std::atomic<bool> returned{false};
    std::atomic<int> lateEvents{0};
    std::atomic<int> removals{0};
    // Any event that arrives after RemoveAllTasks has returned is counted as late; the count must
    // stay zero.
    const auto late = [&] {
      if (returned) ++lateEvents;
    };
    component.OnLog = [&, inner = component.OnLog](int i, TLogLevel l, const std::string &m) {
      late();
      inner(i, l, m);
    };
    component.OnTerminate = [&, inner = component.OnTerminate](int i, bool f, bool e,
                                                                const std::string &m) {
      late();
      inner(i, f, e, m);
    };
    component.OnProgress = [&](int index, int, int, int, float, float, std::int64_t, int) {
      late();
      // Only task 0's first report removes the tasks. The counter keeps any later report from
      // removing them a second time.
      if (!fromHandler || index != 0 || removals++ > 0) return;
      component.RemoveAllTasks();
      // Still under the event lock: no other handler ran in between.
      returned = true;
    };
    component.StartTasks(3);
    if (!fromHandler) {
      // All three held tasks are waited for first, so the removal happens while they are certainly
      // alive.
      for (int i = 0; i < 3; ++i) component.Task(i).RunControl().WaitUntilHolding();
      component.RemoveAllTasks();
      returned = true;
    }
    events.WaitForRunEnd();
    // Frees the tasks a handler removed, once their threads have ended: no
    // event of theirs can come after this.
    component.RemoveAllTasks();
    EXPECT_EQ(component.TaskCount(), 0);
    // Only the run end is recorded. The removed tasks raise no terminate events of their own.
    EXPECT_EQ(events.TerminateOrder(), std::vector<int>{-1});
    EXPECT_EQ(lateEvents, 0);
  }
  // After the removals the component still runs a new task, which takes index 0.
  AddCopyTask("after.mpg");
  EventLog events(component);
  component.StartTasks(2);
  events.WaitForRunEnd();
  EXPECT_EQ(events.TerminateOrder(), (std::vector<int>{0, -1}));
  EXPECT_TRUE(events.Terminates()[0].finished);
}

// Deleting a task that waits for a thread: the run neither starts it nor
// waits for it, and ends once the others have.
TEST_F(ConverterTest, DeletingAWaitingTaskTakesItOutOfTheRun) {
  AddCopyTasks(3);
  component.Task(0).RunControl().Pause();
  EventLog events(component);
  // One thread: task 0 holds while tasks 1 and 2 wait. Deleting task 1 shifts the old task 2 to
  // index 1, and out1.mpg is never written.
  component.StartTasks(1);
  component.Task(0).RunControl().WaitUntilHolding();
  component.DeleteTask(1);
  ASSERT_EQ(component.TaskCount(), 2);
  component.ResumeTasks();
  events.WaitForRunEnd();
  EXPECT_EQ(events.TerminateOrder(), (std::vector<int>{0, 1, -1}));
  for (const auto &t : events.Terminates()) EXPECT_TRUE(t.finished) << t.index;
  EXPECT_FALSE(fs::exists(dir.file("out1.mpg")));
  EXPECT_TRUE(fs::exists(dir.file("out2.mpg")));
}

// Destroying the component reports only the held task. Waiting tasks are never started, and no run
// end is fired.
TEST_F(ConverterTest, DestroyingTheComponentStartsNoWaitingTask) {
  std::mutex lock;
  std::vector<int> ended;
  {
    TFFmpegVCL other;
    other.OnTerminate = [&](int index, bool, bool, const std::string &) {
      std::lock_guard<std::mutex> guard(lock);
      ended.push_back(index);
    };
    for (int i = 0; i < 3; ++i) {
      const int index = other.CreateTask(Source());
      ASSERT_EQ(index, i) << other.LastError();
      TOutputOptions output;
      InitOutputOptions(output);
      output.VideoCodec = "copy";
      output.AudioCodec = "copy";
      ASSERT_TRUE(other.SetTaskOutput(index, dir.file("gone" + std::to_string(i) + ".mpg"), &output));
    }
    other.Task(0).RunControl().Pause();
    other.StartTasks(1);
    other.Task(0).RunControl().WaitUntilHolding();
  }
  EXPECT_EQ(ended, (std::vector<int>{0}));  // the running task only; no run end
  EXPECT_FALSE(fs::exists(dir.file("gone1.mpg")));
  EXPECT_FALSE(fs::exists(dir.file("gone2.mpg")));
}

TEST_F(ConverterTest, ATaskAddedAfterARunRunsInTheNextOne) {
  AddCopyTasks(2);
  {
    EventLog first(component);
    // The first run ends inside StartTasks(0), so this log can be destroyed right away.
    component.StartTasks(0);
  }
  AddCopyTask("later.mpg");
  EventLog events(component);
  component.StartTasks(2);
  events.WaitForRunEnd();
  // Only the new task, at index 2, runs; the two tasks that already finished do not run again.
  EXPECT_EQ(events.TerminateOrder(), (std::vector<int>{2, -1}));
  EXPECT_TRUE(events.Terminates()[0].finished);
  EXPECT_GT(fs::file_size(dir.file("later.mpg")), 0u);
}

// A client waiting on the main thread is woken by every event, not only by
// terminations and posted calls: the task runs at its source's pace and
// holds after its first progress report.
TEST_F(ConverterTest, AWaiterIsWokenByAProgressEvent) {
  const std::string slow = dir.file("ten-seconds.mpg");
  test::Ffmpeg({"-f", "lavfi", "-i", "testsrc2=d=10:s=64x48:r=25", "-c:v", "mpeg1video", slow});
  TInputOptions input;
  InitInputOptions(input);
  // re=1 reads the ten-second source at its own pace, so the task is still running when it reports
  // progress.
  input.ExtraOptions = "re=1";
  const int index = component.CreateTask(slow, &input);
  ASSERT_EQ(index, 0) << component.LastError();
  TOutputOptions output;
  InitOutputOptions(output);
  output.VideoCodec = "copy";
  ASSERT_TRUE(component.SetTaskOutput(index, dir.file("held.mpg"), &output));
  component.SetProgressInterval(100);
  component.Task(0).RunControl().Pause();  // held at its first check until the waiter waits
  EventLog events(component);
  std::atomic<bool> reported{false};
  // This handler pauses the task again, holding it after its first report, and sets the flag the
  // waiter checks.
  component.OnProgress = [&](int, int, int, int, float, float, std::int64_t, int) {
    component.Task(0).RunControl().Pause();
    reported = true;
  };
  component.StartTasks(1);
  component.Task(0).RunControl().WaitUntilHolding();
  std::thread releaser([&] {
    // The empty call returns only once the main thread serves it, so the resume comes after the
    // wait below has begun.
    TMainThread::Synchronize([] {});  // returns once the main thread waits below
    component.ResumeTasks();
  });
  const bool woken =
      TMainThread::WaitWhileServing([&] { return reported.load(); }, std::chrono::seconds(30));
  releaser.join();
  EXPECT_TRUE(woken);
  EXPECT_TRUE(events.Terminates().empty());
  // The task is still held, so it is stopped here and its run end is awaited.
  component.StopTasks();
  events.WaitForRunEnd();
}

// What a terminate handler throws is logged; the run still ends with its
// -1 event, and a task's thread survives it.
TEST_F(ConverterTest, AThrowingTerminateHandlerEndsNothingButItsCall) {
  AddCopyTasks(2);
  EventLog events(component);
  component.OnTerminate = [&, inner = component.OnTerminate](int i, bool f, bool e,
                                                              const std::string &m) {
    inner(i, f, e, m);
    // The first throw is an int, which is not a std::exception, and is logged as an exception of
    // unknown type. The second is logged with its what() text.
    if (i == 0) throw 42;
    if (i == 1) throw std::runtime_error("handler failed");
  };
  component.StartTasks(1);
  events.WaitForRunEnd();
  EXPECT_EQ(events.TerminateOrder(), (std::vector<int>{0, 1, -1}));
  std::vector<std::string> said;
  for (const auto &log : events.Logs())
    if (log.message.rfind("Error occurs OnTerminate: ", 0) == 0) said.push_back(log.message);
  EXPECT_EQ(said, (std::vector<std::string>{"Error occurs OnTerminate: an exception of unknown type",
                                            "Error occurs OnTerminate: handler failed"}));
}

}  // namespace
}  // namespace velmora
