// Reading every story scene at many paces: whatever the rhythm of the taps, each page shows its
// own lines in order, each once, for long enough to read, and the scene gets exactly as far as a
// slow reader gets.
#include <gtest/gtest.h>

#include <map>

#include "dialogue/page_controller.hpp"
#include "shell/alpha.hpp"
#include "support/harness.hpp"

namespace {

using testing_support::Game;

struct Rhythm {
  const char* name;
  double every;  // seconds from one tap (or burst) to the next
  int burst;     // taps in a burst, 0.1 s apart
};
constexpr Rhythm kSlow{"slow", 2.6, 1};
constexpr Rhythm kRhythms[] = {{"0.8 s", 0.8, 1},          {"0.85 s", 0.85, 1}, {"0.9 s", 0.9, 1},
                               {"1.0 s", 1.0, 1},          {"1.1 s", 1.1, 1},   {"1.3 s", 1.3, 1},
                               {"bursts of three", 1.2, 3}};

// The buttons a reader presses where a choice is offered: the right answers, and the run ending.
const std::vector<std::string>& answers(const std::string& scene) {
  static const std::vector<std::string> none, vesk5{"run"};
  if (scene == "Vesk5") return vesk5;
  auto it = testing_support::kRightAnswers.find(scene);
  return it == testing_support::kRightAnswers.end() ? none : it->second;
}

struct Reading {
  std::vector<std::pair<int, std::string>> seen;  // (page, line) as each came into view
  std::vector<std::string> hurried;               // lines a tap took away before they were up 0.8 s
  std::string leftTo;                             // the scene that followed
};

// Plays `scene` from its start at `r`, noting every line of the current page that is readable.
Reading read(const std::string& scene, const Rhythm& r) {
  Game g(ONEMORE_TEST_ASSETS, 60, false);
  g.store().setInt("marropass", 1);
  EXPECT_TRUE(g.start(scene));
  Reading out;
  double next = 1.0;
  int inBurst = 0;
  std::string last;
  const plat::Object* upLabel = nullptr;  // the line readable after the last frame, and since when
  std::string upText;
  double upSince = -1;
  while (g.rt().clock() < 900 && g.inScene(scene)) {
    plat::PointerInput in;
    if (g.rt().clock() + 1e-9 >= next) {
      in = {true, 540, 960};
      for (const auto& b : answers(scene))
        if (g.pressable(b)) {
          plat::Object* o = g.rt().find(b);
          in = {true, o->rect.x + o->rect.w / 2, o->rect.y + o->rect.h / 2};
        }
      next += ++inBurst < r.burst ? 0.1 : r.every - 0.1 * (r.burst - 1);
      if (inBurst >= r.burst) inBurst = 0;
    }
    const double before = g.rt().clock();
    auto* c =
        dynamic_cast<dialogue::PageController*>(g.rt().find("controller")->components.front());
    g.rt().frame(1.0 / 60, in);
    // The scene left ends with its controller (the last tap went to a card, which holds it).
    if (!g.inScene(scene)) break;
    // A tap taken in this frame (its timer starts again) took away the line that was up.
    if (c && in.down && c->putTimer == 0 && upSince >= 0 &&
        before + 1.0 / 60 - upSince + 1e-6 < dialogue::kTimeToRead)
      out.hurried.push_back(upText + " (" + std::to_string(before + 1.0 / 60 - upSince) + " s)");
    c = dynamic_cast<dialogue::PageController*>(g.rt().find("controller")->components.front());
    const bool up = c && dialogue::readable(c->text) && !c->text->label->text.empty();
    if (!up) {
      upSince = -1;
    } else if (upSince < 0 || c->text != upLabel || c->text->label->text != upText) {
      upLabel = c->text;
      upText = c->text->label->text;
      upSince = g.rt().clock();
    }
    if (!c || !dialogue::readable(c->text)) continue;
    const std::string& text = c->text->label->text;
    auto lines = c->GetList(c->nowimage);
    bool isLine = std::find(lines.begin(), lines.end(), text) != lines.end();
    if (isLine && text != last) out.seen.push_back({c->nowimage, text});
    last = text;
  }
  out.leftTo = g.rt().sceneName();
  EXPECT_TRUE(g.errors().empty()) << scene << " at " << r.name << ": " << g.errors().front();
  return out;
}

TEST(Reading, EveryPaceShowsEachPagesLinesInOrderAndGetsAsFarAsASlowRead) {
  for (const std::string& scene : game::sceneNames()) {
    if (scene == "Start") continue;
    const Reading slow = read(scene, kSlow);
    // The slow reader sees every line of every page it reaches, in order.
    std::map<int, std::vector<std::string>> byPage;
    for (const auto& [page, line] : slow.seen)
      byPage[page].push_back(line);
    for (const auto& [page, lines] : byPage)
      EXPECT_EQ(lines, testing_support::script(scene).pages.at(static_cast<std::size_t>(page)))
          << scene << " page " << page << " read slowly";
    for (const Rhythm& r : kRhythms) {
      const Reading fast = read(scene, r);
      EXPECT_EQ(fast.seen, slow.seen) << scene << " read at " << r.name;
      EXPECT_EQ(fast.leftTo, slow.leftTo) << scene << " read at " << r.name;
      EXPECT_TRUE(fast.hurried.empty())
          << scene << " read at " << r.name << ": " << fast.hurried.size()
          << " lines taken away too soon, the first " << fast.hurried.front();
    }
  }
}

}  // namespace
