// The converters' events, handed over to the job's own thread and from there
// to the road of the merge they belong to, and the progress record told to
// the listener.
#include "libav/MainThread.h"
#include "merge/MergeJob.h"

namespace velmora {

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(200);

}  // namespace

void TMergeJob::ConnectConverters() {
  SourceConverter.OnLog = [this](int index, TLogLevel level, const std::string &message) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (capturing_) createLog_.push_back(message);
    }
    Tell([&](TMergeListener &l) { l.Log(index, level, message); });
  };
  // Library lines logged on the main thread belong to no task and reach
  // every converter; the source converter passes them on already.
  JoinConverter.OnLog = [this](int index, TLogLevel level, const std::string &message) {
    if (index < 0 && TMainThread::IsMainThread()) return;
    Tell([&](TMergeListener &l) { l.Log(index, level, message); });
  };
  // The other events go to the job's thread: the converters call here with
  // their event lock held.
  for (const TConverterRole role : {TConverterRole::Sources, TConverterRole::Output}) {
    TFFmpegVCL &converter = Converter(role);
    converter.OnProgress = [this, role](int index, int, int, int current, float, float,
                                        std::int64_t, int total) {
      const unsigned generation = generation_;
      events_.Post([=, this] {
        // A task that started while the merge was paused is paused too.
        if (Paused()) Converter(role).PauseTasks();
        Dispatch(generation, [&](TRoad &road) { road.TaskProgress(role, index, current, total); });
      });
    };
    converter.OnTerminate = [this, role, &converter](int index, bool finished, bool exception,
                                                     const std::string &message) {
      const unsigned generation = generation_;
      if (index < 0) {
        events_.Post([=, this] { Dispatch(generation, [&](TRoad &road) { road.RunEnded(role); }); });
        return;
      }
      TTaskEnd end{finished, exception, message, -1, {}};
      // The task is still in the list while its end is delivered.
      try {
        end.FailedInput = converter.Task(index).FailedInput();
        end.ReadUs = converter.Task(index).LastReadLengthsUs();
      } catch (const std::exception &) {
      }
      events_.Post([=, this] {
        Dispatch(generation, [&](TRoad &road) { road.TaskEnded(role, index, end); });
      });
    };
  }
}

void TMergeJob::Dispatch(unsigned generation, const std::function<void(TRoad &)> &call) {
  TRoad *road = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (generation != generation_ || ending_ || !road_ || closing_) return;
    road = road_.get();
  }
  // The road lives until the next merge is prepared, and its deletion then
  // is posted behind this call.
  call(*road);
  TellProgress(false);
}

void TMergeJob::TellProgress(bool now) {
  TMergeProgressRecord record;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!tracker_.Started() || ending_) return;
    const TClock::time_point at = Now();
    record = tracker_.Record(at);
    const bool news = record.Step != progress_.Step || record.Paused != progress_.Paused ||
                      (record.LeftSeconds < 0) != (progress_.LeftSeconds < 0);
    if (!now && !news && at - lastTold_ < kProgressInterval) return;
    lastTold_ = at;
    progress_ = record;
  }
  Tell([&](TMergeListener &l) { l.Progress(record); });
}

}  // namespace velmora
