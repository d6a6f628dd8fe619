// A few threads for the work that must never hold up a frame: pictures made, read from where they
// are kept, or unpacked. In a browser build without threads the same work is done in slices from
// the main loop (see run()), a few milliseconds at a time.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sdlfront {

// The cores this process may run on: the affinity mask, not the machine's count, so that a game
// pinned to two cores starts two threads rather than eight.
int usableCores();

class Workers {
 public:
  // One step of a piece of work; true once it is finished. Run on a worker thread until it is
  // done, or on the main thread a step at a time where there are no threads.
  using Step = std::function<bool()>;

  // `threads` 0: none, everything runs in run().
  explicit Workers(int threads);
  ~Workers();  // waits for the step under way on each thread; the rest of the work is dropped
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  class Task {
   public:
    bool done() const;
    // Not started yet: the caller does the work itself, now. False once it is under way.
    bool takeOver();
    // Not started yet: it never will be. Under way or done: its result is not wanted (the step
    // owns what it makes and frees it when the last hold on it goes).
    void cancel();

   private:
    friend class Workers;
    enum class State { Queued, Running, Done, Cancelled };
    mutable std::mutex m_;
    State state_ = State::Queued;
    bool cancelRequested_ = false;
    bool urgent_ = false;
    Step step_;
  };
  // `urgent` work (what the frame on screen needs) goes before the pictures made ahead, which
  // give way to it between their steps.
  std::shared_ptr<Task> add(Step step, bool urgent);
  // Work added as not urgent is needed now after all: it goes first, or goes on without giving
  // way if it is under way.
  void hurry(const std::shared_ptr<Task>& t);
  // Without threads: runs queued steps on this thread until about `seconds` have gone (at least
  // one step). With threads: nothing.
  void run(double seconds);
  bool threaded() const { return !threads_.empty(); }
  bool idle() const;

 private:
  std::shared_ptr<Task> next();  // under the lock
  // Whether a step of `t`, not urgent, should give way: then it is queued again, first of the
  // work that is not urgent.
  bool giveWay(const std::shared_ptr<Task>& t);
  void work();
  static void finish(Task& t);

  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<Task>> urgent_, later_;
  // SDL's threads, not std::thread: SDL frees what it keeps per thread (its error text) when
  // one of its own ends.
  std::vector<SDL_Thread*> threads_;
  int running_ = 0;
  // Read between the steps of a piece of work too, so that quitting never waits for a whole
  // picture on a thread the system gives little time to.
  std::atomic<bool> stop_{false};
};

}  // namespace sdlfront
