// Drives the shipped game through the headless backend and reads back its trace.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "platform/headless/driver.hpp"
#include "platform/runtime.hpp"
#include "shell/keys.hpp"

namespace testing_support {

using json = nlohmann::json;

class Game {
 public:
  explicit Game(std::string assets = ONEMORE_TEST_ASSETS, double fps = 60, bool trace = true)
      : assets_(std::move(assets)), fps_(fps) {
    buf_ = open_memstream(&data_, &size_);
    if (trace) trace_ = plat::Trace(buf_);
    store_ = plat::Store::memory();
  }
  ~Game() {
    rt_.reset();
    if (buf_) std::fclose(buf_);
    std::free(data_);
  }

  plat::Store& store() { return *store_; }
  // Starts the game in `scene`; the store can be seeded before.
  bool start(const std::string& scene = "Start") {
    plat::Runtime::Config c{assets_,
                            game::sceneNames(),
                            &game::types(),
                            store_.get(),
                            &audio_,
                            &trace_,
                            [this](const std::string& l) { log.push_back(l); }};
    rt_ = std::make_unique<plat::Runtime>(c);
    driver_ = std::make_unique<plat::headless::Driver>(*rt_, fps_);
    return rt_->start(scene);
  }
  plat::Runtime& rt() { return *rt_; }

  // Runs an input script (see the driver) and on until `until`.
  void run(const std::string& script, double until = 0) {
    std::vector<plat::headless::Command> cmds;
    std::string err;
    if (!plat::headless::parseInput(script, cmds, err)) throw std::runtime_error(err);
    if (!driver_->run(cmds, until, err)) throw std::runtime_error(err);
  }
  void until(double t) { run("", t); }

  // Plays on by itself: a tap every `interval` seconds, or a press on the first shown button of
  // `buttons`, until `done` says so or the clock reaches `limit`. Returns whether `done` held.
  bool play(double interval, const std::function<bool()>& done, double limit,
            const std::vector<std::string>& buttons = {}) {
    double last = rt_->clock();
    while (!rt_->quitting() && rt_->clock() < limit) {
      if (done()) return true;
      plat::PointerInput in;
      if (rt_->clock() - last + 1e-9 >= interval) {
        last = rt_->clock();
        in = {true, 540, 960};
        for (const auto& b : buttons) {
          if (pressable(b)) {
            plat::Object* o = rt_->find(b);
            in = {true, o->rect.x + o->rect.w / 2, o->rect.y + o->rect.h / 2};
            break;
          }
        }
      }
      driver_->step(in);
    }
    return done();
  }
  bool inScene(const std::string& name) const { return rt_->sceneName() == name; }
  // A press at the centre of the active object `name` would reach it.
  bool pressable(const std::string& name) const {
    plat::Object* o = rt_->find(name);
    if (!o) return false;
    for (plat::Object* hit = rt_->hitTest(o->rect.x + o->rect.w / 2, o->rect.y + o->rect.h / 2);
         hit; hit = hit->parent)
      if (hit == o) return true;
    return false;
  }

  // Every trace event so far.
  std::vector<json> events() {
    std::fflush(buf_);
    std::vector<json> out;
    std::string all(data_ ? data_ : "", size_);
    std::size_t pos = 0;
    while (pos < all.size()) {
      std::size_t nl = all.find('\n', pos);
      if (nl == std::string::npos) nl = all.size();
      if (nl > pos) out.push_back(json::parse(all.substr(pos, nl - pos)));
      pos = nl + 1;
    }
    return out;
  }
  // Events of one kind, optionally only those naming `obj` (or `key` for set events).
  std::vector<json> events(const std::string& ev, const std::string& name = "") {
    std::vector<json> out;
    for (auto& e : events()) {
      if (e["ev"] != ev) continue;
      if (!name.empty()) {
        const char* field = ev == "set" ? "key" : (ev == "load" ? "name" : "obj");
        if (!e.contains(field) || e[field] != name) continue;
      }
      out.push_back(e);
    }
    return out;
  }
  // Time of the first matching event, or -1.
  double first(const std::string& ev, const std::string& name = "") {
    auto es = events(ev, name);
    return es.empty() ? -1 : es.front()["t"].get<double>();
  }
  std::vector<std::string> errors() {
    std::vector<std::string> out;
    for (auto& e : events("error"))
      out.push_back(e["message"].get<std::string>());
    return out;
  }

  std::vector<std::string> log;

 private:
  std::string assets_;
  double fps_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* buf_ = nullptr;
  plat::Trace trace_;
  std::unique_ptr<plat::Store> store_;
  plat::SilentAudio audio_;
  std::unique_ptr<plat::Runtime> rt_;
  std::unique_ptr<plat::headless::Driver> driver_;
};

// The right answers of each Marro scene; where several are on screen, the first listed is pressed.
inline const std::map<std::string, std::vector<std::string>> kRightAnswers = {
    {"Start", {"newgame"}},
    {"Marro", {"right"}},
    {"Marro1",
     {"shield", "umbrella2", "medicine2", "mirror4", "mask5", "reason6", "glasses7", "qian"}},
    {"Marro2", {"left", "front2", "red", "green"}},
};

#ifdef ONEMORE_EXE
// Runs the game's executable with `args`; returns its exit status, and its standard error in
// `err`.
inline int runGame(const std::string& args, std::string& err) {
  std::string cmd = std::string(ONEMORE_EXE) + " " + args + " 2>&1 >/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[512];
  err.clear();
  while (std::fgets(buf, sizeof buf, p))
    err += buf;
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

}  // namespace testing_support
