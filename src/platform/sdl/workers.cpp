#include "platform/sdl/workers.hpp"

#include <SDL.h>

#include <algorithm>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace sdlfront {

int usableCores() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1, int(std::thread::hardware_concurrency()));
}

bool Workers::Task::done() const {
  std::lock_guard<std::mutex> l(m_);
  return state_ == State::Done;
}

bool Workers::Task::takeOver() {
  std::lock_guard<std::mutex> l(m_);
  if (state_ != State::Queued) return false;
  state_ = State::Cancelled;
  return true;
}

void Workers::Task::cancel() {
  std::lock_guard<std::mutex> l(m_);
  if (state_ == State::Queued || state_ == State::Done) {
    state_ = State::Cancelled;
  } else if (state_ == State::Running) {
    cancelRequested_ = true;
  }
}

Workers::Workers(int threads) {
  for (int i = 0; i < threads; ++i) {
    SDL_Thread* t = SDL_CreateThread(
        [](void* self) {
          static_cast<Workers*>(self)->work();
          return 0;
        },
        "onemore-pictures", this);
    if (!t) break;  // the ones there are do the work; with none, run() does
    threads_.push_back(t);
  }
}

Workers::~Workers() {
  {
    std::lock_guard<std::mutex> l(m_);
    stop_ = true;
  }
  cv_.notify_all();
  for (SDL_Thread* t : threads_)
    SDL_WaitThread(t, nullptr);
}

std::shared_ptr<Workers::Task> Workers::add(Step step, bool urgent) {
  auto t = std::make_shared<Task>();
  t->step_ = std::move(step);
  t->urgent_ = urgent;
  {
    std::lock_guard<std::mutex> l(m_);
    (urgent ? urgent_ : later_).push_back(t);
  }
  cv_.notify_one();
  return t;
}

void Workers::hurry(const std::shared_ptr<Task>& t) {
  std::lock_guard<std::mutex> l(m_);
  {
    std::lock_guard<std::mutex> tl(t->m_);
    if (t->urgent_) return;
    t->urgent_ = true;
    if (t->state_ != Task::State::Queued) return;
  }
  auto it = std::find(later_.begin(), later_.end(), t);
  if (it == later_.end()) return;
  later_.erase(it);
  urgent_.push_front(t);
  cv_.notify_one();
}

bool Workers::giveWay(const std::shared_ptr<Task>& t) {
  std::lock_guard<std::mutex> l(m_);
  if (urgent_.empty()) return false;
  std::lock_guard<std::mutex> tl(t->m_);
  if (t->urgent_ || t->cancelRequested_) return false;
  t->state_ = Task::State::Queued;
  later_.push_front(t);
  return true;
}

std::shared_ptr<Workers::Task> Workers::next() {
  for (auto* q : {&urgent_, &later_}) {
    while (!q->empty()) {
      auto t = std::move(q->front());
      q->pop_front();
      std::lock_guard<std::mutex> l(t->m_);
      if (t->state_ != Task::State::Queued) continue;  // cancelled before it started
      t->state_ = Task::State::Running;
      return t;
    }
  }
  return nullptr;
}

void Workers::finish(Task& t) {
  std::function<bool()> step;
  {
    std::lock_guard<std::mutex> l(t.m_);
    step = std::move(t.step_);  // what the work holds goes outside the lock
    t.step_ = nullptr;
    t.state_ = t.cancelRequested_ ? Task::State::Cancelled : Task::State::Done;
  }
}

void Workers::work() {
  // Below the frames: on a machine with few cores the main thread and the display go first.
  // Only a little below: at the lowest priority any other busy program on the machine starves
  // the pictures, and the window shows nothing new for as long as it runs.
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 5);
#else
  SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
#endif
  for (;;) {
    std::shared_ptr<Task> t;
    {
      std::unique_lock<std::mutex> l(m_);
      cv_.wait(l, [&] { return stop_ || !urgent_.empty() || !later_.empty(); });
      if (stop_) return;
      t = next();
      if (!t) continue;
      ++running_;
    }
    bool finished = false, gaveWay = false;
    while (!stop_ && !(finished = t->step_())) {
      if ((gaveWay = giveWay(t))) break;
    }
    if (!gaveWay) {
      if (!finished) t->cancel();  // quitting: the rest of it is not wanted
      finish(*t);
    }
    std::lock_guard<std::mutex> l(m_);
    --running_;
  }
}

void Workers::run(double seconds) {
  if (threaded()) return;
  const Uint64 start = SDL_GetPerformanceCounter();
  const double freq = double(SDL_GetPerformanceFrequency());
  std::shared_ptr<Task> t;
  for (;;) {
    {
      std::lock_guard<std::mutex> l(m_);
      if (!t) t = next();
      if (!t) return;
    }
    // One step of the most urgent work; a step that finishes it lets the next one start.
    const bool done = t->step_();
    if (done) {
      finish(*t);
      t.reset();
    }
    // A task's first step (reading and parsing a picture) is its longest: the next one begins
    // only in the first half of the slice.
    const double spent = double(SDL_GetPerformanceCounter() - start) / freq;
    if (spent >= seconds || (done && spent >= seconds / 2)) break;
  }
  if (t) {
    // Started and not finished: it goes on first next time.
    std::lock_guard<std::mutex> l(m_);
    {
      std::lock_guard<std::mutex> tl(t->m_);
      t->state_ = Task::State::Queued;
    }
    urgent_.push_front(std::move(t));
  }
}

bool Workers::idle() const {
  std::lock_guard<std::mutex> l(m_);
  return running_ == 0 && urgent_.empty() && later_.empty();
}

}  // namespace sdlfront
