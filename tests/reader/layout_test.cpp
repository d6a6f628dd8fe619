// Where the reader's controls and a choice stand on the canvas, at every text size: no control
// on a page's picture or on another, each big enough for a thumb; every choice whole and in
// reach above its question; the notice over no button.
#include <gtest/gtest.h>

#include <functional>

#include "reader/layout.hpp"
#include "shell/alpha.hpp"
#include "support/harness.hpp"

namespace {

using testing_support::Game;

// On a 390 px wide phone the 1080 px canvas is drawn at 0.361: 44 CSS px are 122 canvas px, and
// 8 CSS px 22.
constexpr float kThumb = 122, kApart = 22;

reader::Layout layout() {
  reader::Layout l;
  std::string error;
  EXPECT_TRUE(reader::loadLayout(ONEMORE_TEST_ASSETS, l, error)) << error;
  return l;
}

bool overlap(const plat::Rect& a, const plat::Rect& b, float margin = 0) {
  return a.x < b.x + b.w + margin && b.x < a.x + a.w + margin && a.y < b.y + b.h + margin &&
         b.y < a.y + a.h + margin;
}

std::string describe(const plat::Object& o) {
  return o.name + " [" + std::to_string(int(o.rect.x)) + ", " + std::to_string(int(o.rect.y)) +
         ", " + std::to_string(int(o.rect.w)) + ", " + std::to_string(int(o.rect.h)) + "]";
}

// The buttons of a tree that a player can see in play, leaving out what lies inside panels and
// objects not active.
void buttons(const plat::Object& o, std::vector<const plat::Object*>& out) {
  if (!o.active) return;
  if (o.button) out.push_back(&o);
  for (const auto& c : o.children)
    buttons(*c, out);
}

// A scene started with the Vesk route and every chapter open, so the menu offers all it can.
bool startWithEverythingOpen(Game& g, const std::string& scene) {
  g.store().setInt("marropass", 1);
  for (std::string_view flag : shell::kChapterFlags)
    g.store().setInt(flag, 1);
  return g.start(scene);
}

TEST(Layout, ControlsStandOffThePicturesApartAndBigEnoughForAThumb) {
  const reader::Layout l = layout();
  const plat::Rect& box = l.textSizes.front().box;
  for (const std::string& scene : game::sceneNames()) {
    SCOPED_TRACE(scene);
    Game g;
    ASSERT_TRUE(startWithEverythingOpen(g, scene));
    std::vector<const plat::Object*> controls;
    buttons(*g.rt().overlayRoot(), controls);
    buttons(*g.rt().root(), controls);
    // A choice's buttons are meant to stand on the page while it is open: not controls here.
    std::erase_if(controls, [](const plat::Object* o) { return o->role == "choice"; });
    ASSERT_FALSE(controls.empty());
    const bool story = scene != "Start";
    for (const plat::Object* c : controls) {
      EXPECT_GE(std::min(c->rect.w, c->rect.h), kThumb) << describe(*c);
      // In a story scene every control stands in the strip under the text box.
      if (story) {
        EXPECT_GE(c->rect.y, box.y + box.h) << describe(*c) << " stands on the page";
        EXPECT_LE(c->rect.y + c->rect.h, float(1920)) << describe(*c);
      }
      for (const plat::Object* d : controls) {
        if (c >= d || c->parent == d || d->parent == c) continue;
        EXPECT_FALSE(overlap(c->rect, d->rect, kApart - 1))
            << describe(*c) << " and " << describe(*d) << " are closer than 8 CSS px";
      }
    }
  }
}

TEST(Layout, TheNoticeCoversNoButton) {
  for (const std::string& scene : game::sceneNames()) {
    SCOPED_TRACE(scene);
    Game g;
    ASSERT_TRUE(startWithEverythingOpen(g, scene));
    const plat::Object* notice = g.rt().findOverlay("notice");
    ASSERT_NE(notice, nullptr);
    std::vector<const plat::Object*> all;
    buttons(*g.rt().overlayRoot(), all);
    buttons(*g.rt().root(), all);
    for (const plat::Object* b : all)
      EXPECT_FALSE(overlap(notice->rect, b->rect)) << describe(*b);
  }
}

// Every choice of the game, opened at each text size: the question's box, and above it every
// button of the choice, whole on the canvas and in reach; the story label at that size too.
TEST(Layout, EveryChoiceIsWholeAndInReachAtEveryTextSize) {
  struct Case {
    const char* scene;
    int page, text;     // resumed there; -1: read from the start
    const char* first;  // a button of the choice, up once it is open
  } cases[] = {
      {"Marro", 22, 0, "right"},     {"Marro1", 2, 4, "shield"},   {"Marro1", 3, 3, "umbrella2"},
      {"Marro1", 4, 4, "medicine2"}, {"Marro1", 5, 3, "mirror4"},  {"Marro1", 6, 2, "mask5"},
      {"Marro1", 7, 2, "reason6"},   {"Marro1", 8, 2, "glasses7"}, {"Marro1", 9, 4, "qian"},
      {"Marro2", 7, 1, "left"},      {"Marro2", 24, 1, "red"},     {"Marro2", 26, 0, "green"},
      {"Marro2", 29, 0, "green"},    {"Vesk5", -1, 0, "run"},
  };
  const reader::Layout l = layout();
  for (int size = 0; size < reader::kTextSizes; ++size) {
    const reader::TextSize& t = l.textSizes[static_cast<std::size_t>(size)];
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.scene) + " page " + std::to_string(c.page) + " at size " +
                   std::to_string(size));
      Game g;
      g.store().put("settings", "size", std::to_string(size));
      if (c.page >= 0)
        testing_support::resume(g, c.scene, c.page, c.text);
      else
        ASSERT_TRUE(g.start(c.scene));
      ASSERT_TRUE(g.play(
          3.2, [&] { return g.pressable(c.first) && shell::shown(g.rt().find(c.first)); }, 400));
      g.until(g.rt().clock() + 2);  // the buttons fully up
      auto* story =
          dynamic_cast<dialogue::PageController*>(g.rt().find("controller")->components.front());
      ASSERT_NE(story, nullptr);
      EXPECT_EQ(story->text->label->size, t.size);
      const plat::Object* question = g.rt().findOverlay("question");
      ASSERT_NE(question, nullptr);
      EXPECT_TRUE(shell::shown(question));
      const plat::Rect& q = question->rect;
      EXPECT_GE(q.y, 0);
      EXPECT_LE(q.y + q.h, l.strip.y);
      const plat::Object* qtext = g.rt().findOverlay("questiontext");
      EXPECT_EQ(qtext->label->size, t.size);
      EXPECT_GE(qtext->rect.y, q.y);
      EXPECT_LE(qtext->rect.y + qtext->rect.h, q.y + q.h);
      for (std::string_view name : story->choiceButtons()) {
        const plat::Object* b = g.rt().find(name);
        if (!b || !shell::shown(b)) continue;  // a button of the set this page does not offer
        EXPECT_GE(b->rect.y, 0) << describe(*b);
        EXPECT_LE(b->rect.y + b->rect.h, q.y) << describe(*b) << " under the question";
        EXPECT_TRUE(g.pressable(std::string(name))) << describe(*b) << " out of reach";
      }
    }
  }
}

}  // namespace
