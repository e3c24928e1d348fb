/*
 * Runs posted calls one at a time, in order, on a worker thread started in the constructor. Stop
 * sets the stop flag, drops pending calls, wakes the worker, and serves the main thread until the
 * worker reports its end, then joins.
 */
#include "merge/EventQueue.h"

#include "libav/MainThread.h"

namespace velmora {

// thread_ is declared last, so the lock, queue and flags exist before Run starts.
TEventQueue::TEventQueue() : thread_([this] { Run(); }) {}

TEventQueue::~TEventQueue() { Stop(); }

void TEventQueue::Post(std::function<void()> call) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_) return;
    calls_.push_back(std::move(call));
  }
  posted_.notify_one();
}

void TEventQueue::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    calls_.clear();
  }
  posted_.notify_one();
  // After a first Stop the thread is already joined, so a second Stop, such as the one in the
  // destructor, returns here.
  if (!thread_.joinable()) return;
  // The running call may wait for the main thread (a message box).
  TMainThread::WaitWhileServing([this] { return ended_.load(); });
  thread_.join();
}

void TEventQueue::Run() {
  for (;;) {
    std::function<void()> call;
    {
      std::unique_lock<std::mutex> guard(lock_);
      posted_.wait(guard, [this] { return stopping_ || !calls_.empty(); });
      if (stopping_) break;
      call = std::move(calls_.front());
      calls_.pop_front();
    }
    call();
  }
  ended_ = true;
  TMainThread::NotifyWaiters();
}

}  // namespace velmora
