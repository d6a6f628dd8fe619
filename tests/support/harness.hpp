// Drives the shipped game through the headless backend and reads back its trace.
#pragma once

#include <sys/wait.h>

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "dialogue/page_controller.hpp"
#include "dialogue/script.hpp"
#include "platform/headless/driver.hpp"
#include "platform/runtime.hpp"
#include "reader/cards.hpp"
#include "reader/drive.hpp"
#include "reader/overlay.hpp"
#include "shell/keys.hpp"

namespace testing_support {

using json = nlohmann::json;

// The shipped assets, or the copy a test run as another user reads (see rerunAsOrdinaryUser).
inline std::string testAssets() {
  const char* copy = std::getenv("ONEMORE_TEST_ASSETS_COPY");
  return copy && *copy ? copy : ONEMORE_TEST_ASSETS;
}

class Game {
 public:
  explicit Game(std::string assets = testAssets(), double fps = 60, bool trace = true)
      : assets_(std::move(assets)), fps_(fps) {
    buf_ = open_memstream(&data_, &size_);
    if (trace) trace_ = plat::Trace(buf_);
    traced_ = trace;
    store_ = plat::Store::memory();
  }
  ~Game() {
    rt_.reset();
    if (buf_) std::fclose(buf_);
    std::free(data_);
  }

  plat::Store& store() { return *store_; }
  // Plays on another store (a file store of a test) from the next start on.
  void useStore(std::unique_ptr<plat::Store> s) {
    driver_.reset();
    rt_.reset();
    store_ = std::move(s);
  }
  // -1: the overlay is built as the game starts; n >= 0: start() leaves it, and it is built
  // after n frames without input (a browser builds it once its first frame is out).
  int overlayAfterFrames = -1;

  // Starts the game in `scene`; the store can be seeded before.
  bool start(const std::string& scene = "Start") {
    auto config = game::config(assets_, store_.get(), &audio_, &trace_,
                               [this](const std::string& l) { log.push_back(l); });
    config.speech = &speech_;
    rt_ = std::make_unique<plat::Runtime>(config);
    driver_ = std::make_unique<plat::headless::Driver>(*rt_, fps_);
    const bool later = overlayAfterFrames >= 0;
    const bool ok = rt_->start(scene, later);
    for (int i = 0; i < overlayAfterFrames; ++i)
      driver_->step({});
    if (later) rt_->startOverlay();
    return ok;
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
  // One frame with this input.
  void step(const plat::PointerInput& in) { driver_->step(in); }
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

  // The trace as written so far, byte for byte.
  bool traced() const { return traced_; }
  std::string traceText() {
    std::fflush(buf_);
    return std::string(data_ ? data_ : "", size_);
  }

  std::vector<std::string> log;

 private:
  std::string assets_;
  double fps_;
  bool traced_ = true;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* buf_ = nullptr;
  plat::Trace trace_;
  std::unique_ptr<plat::Store> store_;
  plat::SilentAudio audio_;
  plat::SilentSpeech speech_;
  std::unique_ptr<plat::Runtime> rt_;
  std::unique_ptr<plat::headless::Driver> driver_;
};

// The overlay's component of type T.
template <class T>
T& overlay(Game& g) {
  for (const auto& c : *g.rt().overlayComponents())
    if (auto* t = dynamic_cast<T*>(c.get())) return *t;
  throw std::runtime_error("the overlay has no such component");
}

// What the overlay around the story knows, as the tests ask it.
struct ReaderView {
  Game& g;
  dialogue::PageController* story() const { return reader::storyOf(g.rt()); }
  bool skipping() const { return overlay<reader::Drive>(g).skipping(); }
  bool autoing() const { return overlay<reader::Drive>(g).autoing(); }
  bool cardHolding() const { return overlay<reader::Cards>(g).holding(); }
};
inline ReaderView readerOf(Game& g) {
  return {g};
}

// The right answers of each Marro scene; where several are on screen, the first listed is pressed.
inline const std::map<std::string, std::vector<std::string>> kRightAnswers = {
    {"Start", {"newgame"}},
    {"Marro", {"right"}},
    {"Marro1",
     {"shield", "umbrella2", "medicine2", "mirror4", "mask5", "reason6", "glasses7", "qian"}},
    {"Marro2", {"left", "front2", "red", "green"}},
};

// Plays the Marro route with every right answer, from the menu back to the menu, tapping at a
// reading pace.
inline void playMarroRoute(Game& g) {
  auto reach = [&](const char* scene, double limit) {
    return g.play(
        0.9, [&] { return g.inScene(scene); }, g.rt().clock() + limit,
        kRightAnswers.at(g.rt().sceneName()));
  };
  ASSERT_TRUE(reach("Marro", 5));
  ASSERT_TRUE(reach("Marro1", 300)) << g.rt().sceneName();
  ASSERT_TRUE(reach("Marro2", 600)) << g.rt().sceneName();
  ASSERT_TRUE(reach("Start", 900)) << g.rt().sceneName();
}

// From the menu, plays the Vesk route's chapters one after another to the run ending.
inline void playVeskRoute(Game& g) {
  for (const char* s : {"Vesk", "Vesk1", "Vesk2", "Vesk3", "Vesk4", "Vesk5"}) {
    ASSERT_TRUE(g.play(0.9, [&] { return g.inScene(s); }, g.rt().clock() + 5, {"veskroute"})) << s;
    ASSERT_TRUE(g.play(0.9, [&] { return g.inScene("Start"); }, g.rt().clock() + 900, {"run"}))
        << s;
  }
}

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

// One frame of slack for times measured in frames.
inline constexpr double kFrame = 1.0 / 60 + 1e-6;

// A line shown at T takes a tap from T + 1.1 s: it is readable once halfway faded in (0.28 s),
// then has its time to be read. A resumed Marro scene shows its line at 1.5 s.
inline constexpr double kTapAfterShow = 1.1;
inline constexpr double kResumeTap = 1.5 + kTapAfterShow;
// An ordinary page turn shows the new page's first line 2 s after the tap that ended the page.
inline constexpr double kPageTurnTap = 2 + kTapAfterShow;
// A card (a game-over card, a chapter's end card) shown at T lets a tap through from T + 3.4 s:
// fully shown after 1.82 s, then up 1.5 s more. The scene's next load waits for that tap.
inline constexpr double kCardTap = 3.4;

// The shipped story lines of a scene (read once).
inline const dialogue::Script& script(const std::string& scene) {
  static std::map<std::string, std::unique_ptr<dialogue::Script>> cache;
  auto& s = cache[scene];
  if (!s) {
    std::string error;
    s = dialogue::loadScript(ONEMORE_TEST_ASSETS, scene, error);
    if (!s) throw std::runtime_error(error);
  }
  return *s;
}
inline const std::string& lineOf(const std::string& scene, int page, int line) {
  return script(scene).pages.at(static_cast<std::size_t>(page)).at(static_cast<std::size_t>(line));
}

// Taps needed to end pages 0..page: one per line (line 0 is on display when a page comes up).
inline int tapsToEnd(const std::string& scene, int page) {
  int n = 0;
  for (int p = 0; p <= page; ++p)
    n += static_cast<int>(script(scene).pages.at(static_cast<std::size_t>(p)).size());
  return n;
}

// An input script of `n` taps, `spacing` apart, starting at `from`; returns the last tap's time.
inline double taps(std::ostringstream& in, int n, double from, double spacing) {
  double t = from;
  for (int i = 0; i < n; ++i) {
    t = from + i * spacing;
    in << "at " << t << " tap\n";
  }
  return t;
}

// One line of an input script.
inline std::string at(double t, const std::string& what) {
  std::ostringstream s;
  s << "at " << t << " " << what << "\n";
  return s.str();
}

struct Expect {
  const char* ev;
  const char* obj;  // the object, or the key of a set, or the scene of a load
  double after;     // seconds after the reference moment
};

// The first event of each kind at or after t0 happens `after` seconds later (within a frame).
inline void expectTimeline(Game& g, double t0, const std::vector<Expect>& want,
                           const std::string& what = "") {
  auto all = g.events();
  for (const Expect& w : want) {
    double found = -1e9;
    for (const json& e : all) {
      if (e["ev"] != w.ev || e["t"].get<double>() < t0 - 1e-9) continue;
      const char* field =
          std::string(w.ev) == "set" ? "key" : (std::string(w.ev) == "load" ? "name" : "obj");
      if (e.contains(field) && e[field] == w.obj) {
        found = e["t"].get<double>();
        break;
      }
    }
    EXPECT_NEAR(found - t0, w.after, kFrame) << what << ": " << w.ev << " " << w.obj;
  }
}

// Texts written into the label `obj` within [from, to).
inline std::vector<std::string> textsOf(Game& g, const std::string& obj, double from, double to) {
  std::vector<std::string> out;
  for (const json& e : g.events("text", obj)) {
    double t = e["t"].get<double>();
    if (t >= from - 1e-9 && t < to - 1e-9) out.push_back(e["text"]);
  }
  return out;
}

// A game resumed from the save slot at `image`, `text` of `scene`, as the menu's load hands over.
inline void resume(Game& g, const std::string& scene, int image, int text) {
  g.store().setString("Scenes", scene);
  g.store().setInt("image", image);
  g.store().setInt("text", text);
  g.store().setInt("saving", 1);
  ASSERT_TRUE(g.start(scene));
}

inline int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// Where the scene's story controller stands, for the random player's checks.
struct Position {
  int page, line, pages, lines;
  bool honoursLock;
};

// The page and line of the scene's story controller, if it has one.
inline std::optional<Position> position(plat::Runtime& rt) {
  plat::Object* o = rt.find("controller");
  if (!o || o->components.empty()) return std::nullopt;
  auto* c = dynamic_cast<dialogue::PageController*>(o->components.front());
  if (!c) return std::nullopt;
  int lines = static_cast<int>(c->GetList(c->nowimage).size());
  // "Marro" counts the lines written and keeps the count over the picture pages that follow.
  if (c->variant().showThenStep)
    for (int i = 0; i < static_cast<int>(c->images.size()); ++i)
      lines = std::max(lines, static_cast<int>(c->GetList(i).size()));
  return Position{c->nowimage, c->nowtext, static_cast<int>(c->images.size()), lines,
                  c->variant().honoursLock};
}

// Every button a press could reach right now.
inline std::vector<plat::Object*> pressableButtons(Game& g) {
  std::vector<plat::Object*> out;
  std::function<void(const plat::Object*)> walk = [&](const plat::Object* o) {
    if (!o->active) return;
    if (o->button && g.pressable(o->name)) out.push_back(const_cast<plat::Object*>(o));
    for (const auto& c : o->children)
      walk(c.get());
  };
  walk(g.rt().root());
  return out;
}

// A seeded player on a game not yet started: taps at random moments and presses random buttons
// for `minutes` of simulated time, checking each frame that nothing fails and nothing gets stuck.
// With `reader`, its taps reach the reader's overlay too (its bar, its panels); without, it plays
// the scenes alone. Returns an empty string or what went wrong.
inline std::string playRandomly(Game& g, unsigned seed, double minutes, bool reader = true) {
  std::mt19937 rng(seed);
  auto tail = [&] {
    std::string out;
    if (!g.traced()) return out;
    auto all = g.events();
    std::size_t keep = static_cast<std::size_t>(envInt("ONEMORE_SOAK_TRACE", 60));
    for (std::size_t i = all.size() > keep ? all.size() - keep : 0; i < all.size(); ++i)
      out += "\n  " + all[i].dump();
    return out;
  };
  // Some runs start with progress, so later chapters and the Vesk route are reached too.
  if (rng() % 2) {
    g.store().setInt("marropass", 1);
    g.store().setString("VeskScenes", std::array{"Vesk", "Vesk2", "Vesk4", "Vesk5"}[rng() % 4]);
    for (std::string_view flag : shell::kChapterFlags)
      if (rng() % 2) g.store().setInt(flag, 1);
  }
  if (!g.start()) return "the game did not start";
  std::exponential_distribution<double> gap(1 / 0.7);
  std::uniform_real_distribution<float> x(0, 1080), y(0, 1920);
  double nextAct = gap(rng), sceneSince = 0;
  std::string scene = g.rt().sceneName();
  std::size_t logged = 0;
  const double end = minutes * 60;
  while (g.rt().clock() < end) {
    plat::PointerInput in;
    // A panel of the reader's overlay holds the game still: after a while it is closed again.
    if (g.rt().paused()) {
      if (rng() % 40 == 0)
        if (plat::Object* close = g.rt().findOverlay("close"))
          in = {true, close->rect.x + close->rect.w / 2, close->rect.y + close->rect.h / 2};
      g.rt().frame(1.0 / 60, in);
      continue;
    }
    if (g.rt().clock() >= nextAct) {
      nextAct = g.rt().clock() + gap(rng);
      auto buttons = pressableButtons(g);
      // Mostly taps; now and then a button. Quitting is rare so that play goes on.
      if (!buttons.empty() && rng() % 3 == 0) {
        plat::Object* b = buttons[rng() % buttons.size()];
        if (b->name != "quitgame" || rng() % 20 == 0)
          in = {true, b->rect.x + b->rect.w / 2, b->rect.y + b->rect.h / 2};
      } else {
        in = {true, x(rng), y(rng)};
      }
      in.sceneOnly = !reader;
    }
    g.rt().frame(1.0 / 60, in);
    if (g.rt().paused()) continue;  // nothing of the scene moves behind a panel
    if (g.rt().quitting()) {
      if (!g.start()) return "the game did not start again";
    }
    std::string where = "seed " + std::to_string(seed) + " at " + std::to_string(g.rt().clock()) +
                        " s in " + g.rt().sceneName();
    if (g.log.size() != logged) return where + ": " + g.log.back() + tail();
    logged = g.log.size();
    if (g.rt().sceneName() != scene) {
      scene = g.rt().sceneName();
      sceneSince = g.rt().clock();
    } else if (g.rt().clock() - sceneSince > 20 * 60) {
      return where + ": the scene went nowhere for 20 minutes" + tail();
    }
    if (auto p = position(g.rt())) {
      if (p->page < 0 || p->page >= p->pages)
        return where + ": page " + std::to_string(p->page) + " outside 0.." +
               std::to_string(p->pages - 1);
      // A line index may stand past the end while a page's dispatch waits for its buttons.
      if (p->line < 0 || p->line > p->lines + 3)
        return where + ": line " + std::to_string(p->line) + " on a page of " +
               std::to_string(p->lines);
      // A load held by a card waits for a tap, which any tap gives.
      if (p->honoursLock && g.store().getInt("donttouch") == 1 && g.rt().pendingCalls() == 0 &&
          !g.rt().loadsHeld() && pressableButtons(g).empty())
        return where + ": locked with nothing pending and no button to press";
    }
  }
  return {};
}

}  // namespace testing_support
