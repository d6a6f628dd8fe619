// A seeded player that taps at random moments and presses random buttons across the whole game,
// for hours of simulated time, checking each frame that nothing fails and nothing gets stuck.
// ONEMORE_SOAK_SEEDS and ONEMORE_SOAK_MINUTES make a longer soak (tools/soak.sh).
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <functional>
#include <random>

#include "harness.hpp"
#include "scenes/marro/marro_controlers.hpp"
#include "scenes/vesk/vesk_controlers.hpp"

namespace {

using testing_support::Game;

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

struct Position {
  int page, line, pages, lines;
  bool honoursLock;
};

template <class C>
int longestPage(const C& c) {
  int most = 0;
  for (int i = 0; i < static_cast<int>(c.images.size()); ++i)
    most = std::max(most, static_cast<int>(c.GetList(i).size()));
  return most;
}

template <class C>
bool read(plat::Component* c, Position& p) {
  auto* ctl = dynamic_cast<C*>(c);
  if (!ctl) return false;
  // "Marro" counts the lines written and keeps the count over the picture pages that follow.
  int lines = C::kVariant.showThenStep ? longestPage(*ctl)
                                       : static_cast<int>(ctl->GetList(ctl->nowimage).size());
  p = {ctl->nowimage, ctl->nowtext, static_cast<int>(ctl->images.size()), lines,
       C::kVariant.honoursLock};
  return true;
}

// The page and line of the scene's story controller, if it has one.
std::optional<Position> position(plat::Runtime& rt) {
  plat::Object* o = rt.find("controller");
  if (!o || o->components.empty()) return std::nullopt;
  plat::Component* c = o->components.front();
  Position p{};
  if (read<vesk::VeskControler>(c, p) || read<vesk::VeskControler1>(c, p) ||
      read<vesk::VeskControler2>(c, p) || read<vesk::VeskControler3>(c, p) ||
      read<vesk::VeskControler4>(c, p) || read<vesk::VeskControler5>(c, p) ||
      read<vesk::VeskControler6>(c, p) || read<marro::MarroGameControler>(c, p) ||
      read<marro::MarroControler1>(c, p) || read<marro::MarroControler2>(c, p))
    return p;
  return std::nullopt;
}

// Every button a press could reach right now.
std::vector<plat::Object*> pressableButtons(Game& g) {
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

// Plays one seed; returns an empty string or what went wrong.
std::string playSeed(unsigned seed, double minutes) {
  std::mt19937 rng(seed);
  // ONEMORE_SOAK_TRACE=1 keeps the trace, and a failure then shows its last events.
  const bool traced = envInt("ONEMORE_SOAK_TRACE", 0) != 0;
  Game g(ONEMORE_TEST_ASSETS, 60, traced);
  auto tail = [&] {
    std::string out;
    if (!traced) return out;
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
    }
    g.rt().frame(1.0 / 60, in);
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
      if (p->honoursLock && g.store().getInt("donttouch") == 1 && g.rt().pendingCalls() == 0 &&
          pressableButtons(g).empty())
        return where + ": locked with nothing pending and no button to press";
    }
  }
  return {};
}

TEST(RandomPlay, NothingFailsAndNothingGetsStuck) {
  int seeds = envInt("ONEMORE_SOAK_SEEDS", 8);
  double minutes = envInt("ONEMORE_SOAK_MINUTES", 45);
  unsigned first = static_cast<unsigned>(envInt("ONEMORE_SOAK_FIRST_SEED", 1));
  for (unsigned s = first; s < first + static_cast<unsigned>(seeds); ++s) {
    std::string fault = playSeed(s, minutes);
    EXPECT_TRUE(fault.empty()) << fault << "\n(replay with ONEMORE_SOAK_FIRST_SEED=" << s
                               << " ONEMORE_SOAK_SEEDS=1)";
  }
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(RandomPlay, MemoryStaysFlatAcrossAThousandSceneLoads) {
  Game g(ONEMORE_TEST_ASSETS, 60, false);  // no trace: it would grow by itself
  ASSERT_TRUE(g.start());
  auto names = game::sceneNames();
  auto cycle = [&](int n) {
    for (int i = 0; i < n; ++i) {
      g.rt().requestLoad(names[static_cast<std::size_t>(i) % names.size()]);
      g.rt().frame(1.0 / 60, {});
    }
  };
  cycle(110);  // warm up every scene
  std::size_t before = mallinfo2().uordblks;
  cycle(1000);
  std::size_t after = mallinfo2().uordblks;
  EXPECT_LT(after, before + 256 * 1024) << before << " -> " << after << " bytes in use";
  EXPECT_TRUE(g.log.empty());
}
#endif

}  // namespace
