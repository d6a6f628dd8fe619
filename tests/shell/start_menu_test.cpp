// The start menu, driven through the headless backend on the shipped scene data.
#include <gtest/gtest.h>

#include <functional>

#include "support/harness.hpp"

namespace {

using testing_support::Game;

// A load of `scene` was attempted: it loaded, or failed only because its data is not there yet.
bool loadAttempted(Game& g, const std::string& scene) {
  if (!g.events("load", scene).empty()) return true;
  for (const auto& e : g.errors())
    if (e.find("scene \"" + scene + "\"") != std::string::npos &&
        e.find("not one of") == std::string::npos)
      return true;
  return false;
}

// Events of one kind that happened in the menu itself.
std::vector<testing_support::json> inMenu(Game& g, const std::string& ev,
                                          const std::string& name = "") {
  std::vector<testing_support::json> out;
  for (auto& e : g.events(ev, name))
    if (e["scene"] == "Start") out.push_back(e);
  return out;
}

TEST(StartMenu, EmptyStoreOffersNothingAndLoadOnlyBeeps) {
  Game g;
  ASSERT_TRUE(g.start());
  // The Vesk route is not offered: its button takes no tap, and the menu closes up over it.
  EXPECT_FALSE(g.pressable("veskroute"));
  EXPECT_EQ(g.rt().find("veskroute"), nullptr);
  // Where the Vesk route's button would be.
  EXPECT_EQ(g.rt().find("quitgame")->rect.y, g.rt().named("start2button").front()->rect.y);
  EXPECT_TRUE(g.pressable("quitgame"));
  g.run("at 1 press loadgame\n", 4);
  EXPECT_TRUE(g.events("opacity").empty());
  EXPECT_TRUE(g.events("activate").empty());
  EXPECT_EQ(g.events("play", "ads2").size(), 1u);
  EXPECT_TRUE(g.events("play", "ads").empty());
  // Said on screen too, for 1.5 s.
  testing_support::expectTimeline(g, 1, {{"show", "nosave", 0}, {"hide", "nosave", 1.5}});
  auto sets = g.events("set");
  ASSERT_EQ(sets.size(), 1u);  // only the lock released at scene start
  EXPECT_EQ(sets[0]["key"], "donttouch");
  EXPECT_EQ(sets[0]["value"], 0);
  EXPECT_EQ(g.events("load").size(), 1u);
  EXPECT_TRUE(g.errors().empty());
}

TEST(StartMenu, ProgressPanelsAndChapterButtonsFollowTheKeys) {
  struct Case {
    std::vector<std::pair<std::string, int>> ints;
    std::vector<std::string> opaque;     // in order
    std::vector<std::string> activated;  // in order
  } cases[] = {
      {{{"marropass", 1}}, {"start2", "start2button"}, {}},
      {{{"marropass", 2}, {"nomore", 1}}, {"start3"}, {}},
      {{{"marropass", 1}, {"nomore", 1}}, {"start2", "start2button", "start3"}, {}},
      {{{"Vesk3", 1}}, {}, {"chapter6"}},
      {{{"Marro0", 1}, {"Marro2", 1}, {"Vesk6", 1}, {"Vesk0", 0}, {"Vesk1", 7}},
       {},
       {"chapter0", "chapter2", "chapter9"}},
  };
  for (const Case& c : cases) {
    Game g;
    for (auto& [k, v] : c.ints)
      g.store().setInt(k, v);
    ASSERT_TRUE(g.start());
    std::vector<std::string> opaque, activated;
    for (auto& e : g.events("opacity")) {
      EXPECT_EQ(e["value"], 1);
      opaque.push_back(e["obj"]);
    }
    for (auto& e : g.events("activate"))
      activated.push_back(e["obj"]);
    EXPECT_EQ(opaque, c.opaque);
    EXPECT_EQ(activated, c.activated);
  }
}

TEST(StartMenu, StaleLockIsReleasedAtStart) {
  Game g;
  g.store().setInt("donttouch", 1);
  ASSERT_TRUE(g.start());
  EXPECT_EQ(g.store().getInt("donttouch"), 0);
}

TEST(StartMenu, NewGameCoversTheMenuAndLoadsMarroAfterPointEightSeconds) {
  Game g;
  g.store().setString("Scenes", "Marro2");
  g.store().setInt("image", 4);
  ASSERT_TRUE(g.start());
  g.run("at 1 press newgame\nat 1.5 press newgame\nat 1.6 press loadgame\n", 3);
  EXPECT_EQ(g.events("press").size(), 1u);  // the cover took the later presses
  EXPECT_EQ(g.events("tap").size(), 2u);
  EXPECT_DOUBLE_EQ(g.first("show", "black"), 1.0);
  EXPECT_TRUE(loadAttempted(g, "Marro"));
  double loadTime = -1;
  for (auto& e : g.events())
    if ((e["ev"] == "load" && e["name"] == "Marro") || e["ev"] == "error") loadTime = e["t"];
  EXPECT_NEAR(loadTime, 1.8, 1e-6);
  EXPECT_EQ(inMenu(g, "set").size(), 1u);  // nothing but the start's lock release
  EXPECT_EQ(g.store().getString("Scenes"), "Marro2");
}

TEST(StartMenu, LoadHandsOverToTheSavedScene) {
  Game g;
  g.store().setString("Scenes", "Marro1");
  ASSERT_TRUE(g.start());
  g.run("at 1 press loadgame\n+0.5 press loadgame\n", 3);
  auto sets = inMenu(g, "set", "saving");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_DOUBLE_EQ(sets[0]["t"].get<double>(), 1.0);
  EXPECT_DOUBLE_EQ(g.first("show", "changing"), 1.0);
  EXPECT_DOUBLE_EQ(g.first("play", "ads"), 1.0);
  EXPECT_EQ(g.events("press").size(), 1u);
  EXPECT_TRUE(loadAttempted(g, "Marro1"));
}

TEST(StartMenu, SaveSlotOrVeskKeyNamingAForeignSceneIsRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"../x", "../x"}, {"Start", "Start"}, {"", ""}, {"Vesk2", "Marro1"}, {"/etc/passwd", "x"}};
  for (auto [bad, badVesk] : cases) {
    Game g;
    g.store().setString("Scenes", bad);
    g.store().setString("VeskScenes", badVesk);
    g.store().setInt("marropass", 1);  // the Vesk route's button is offered
    ASSERT_TRUE(g.start());
    g.run("at 1 press loadgame\nat 2 press veskroute\n", 4);
    EXPECT_EQ(g.events("play", "ads2").size(), 1u) << bad;
    EXPECT_TRUE(g.events("set", "saving").empty()) << bad;
    EXPECT_TRUE(g.events("show", "changing").empty()) << bad;
    EXPECT_EQ(g.events("load").size(), 1u) << bad;
    EXPECT_EQ(g.rt().sceneName(), "Start");
    EXPECT_EQ(g.errors().size(), 2u) << bad;
  }
}

// A slot or route key holding a huge string, or bytes that are not UTF-8, is refused with a
// message that quotes a short piece of it, in a trace that stays valid JSON.
TEST(StartMenu, AHugeOrGarbledSlotIsRefusedInAShortMessage) {
  const std::string huge = std::string(8 << 20, 'M') + "arro";
  const std::string garbled = "Marro\xff\xc0\xafz\xed\xa0\x80";
  for (const std::string& bad : {huge, garbled}) {
    Game g;
    g.store().setString("Scenes", bad);
    g.store().setString("VeskScenes", bad);
    g.store().setInt("marropass", 1);  // the Vesk route's button is offered
    ASSERT_TRUE(g.start());
    g.run("at 1 press loadgame\nat 2 press veskroute\n", 3);
    EXPECT_EQ(g.events("play", "ads2").size(), 1u);
    auto errors = g.errors();  // parses every line: valid JSON
    ASSERT_EQ(errors.size(), 2u);
    for (const std::string& e : errors)
      EXPECT_LT(e.size(), 300u) << e.substr(0, 300);
    EXPECT_LT(g.traceText().size(), 4000u);
    for (const std::string& l : g.log)
      EXPECT_LT(l.size(), 400u);
  }
}

TEST(StartMenu, VeskRouteAndChapterButtonsLoadAtOnce) {
  Game g;
  g.store().setInt("marropass", 1);
  g.store().setString("VeskScenes", "Vesk");
  g.store().setInt("Vesk4", 1);
  ASSERT_TRUE(g.start());
  g.run("at 1 press chapter7\n", 1.1);
  EXPECT_TRUE(loadAttempted(g, "Vesk4"));
  Game h;
  h.store().setString("VeskScenes", "Vesk3");
  h.store().setInt("marropass", 1);
  ASSERT_TRUE(h.start());
  h.run("at 1 press veskroute\n", 1.1);
  EXPECT_TRUE(loadAttempted(h, "Vesk3"));
  EXPECT_TRUE(inMenu(h, "show").empty());
  EXPECT_TRUE(inMenu(h, "play").empty());
}

TEST(StartMenu, QuitEndsTheGame) {
  Game g;
  ASSERT_TRUE(g.start());
  g.run("at 1 press quitgame\nat 5 tap\n", 6);
  EXPECT_EQ(g.events("quit").size(), 1u);
  EXPECT_TRUE(g.events("tap").empty());
}

}  // namespace

namespace {

TEST(StartMenu, TheChapterHeadingStandsOnlyOverChaptersAndNoSaveOverNothing) {
  for (const bool chapter : {false, true}) {
    testing_support::Game g;
    if (chapter) g.store().setInt("Marro0", 1);
    ASSERT_TRUE(g.start());
    EXPECT_EQ(g.rt().find("chapters_title") != nullptr, chapter);
    // "No saved game" shows over no other element of the menu.
    g.run("at 2.5 press loadgame\n", 3);
    const plat::Object* nosave = g.rt().find("nosave");
    ASSERT_NE(nosave, nullptr);
    std::function<void(const plat::Object&)> visit = [&](const plat::Object& o) {
      if (!o.active) return;
      const bool element = (o.button || o.label) && &o != nosave && o.parent != nosave;
      const plat::Rect& a = nosave->rect;
      const plat::Rect& b = o.rect;
      if (element) {
        EXPECT_FALSE(a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
            << o.path();
      }
      for (const auto& c : o.children)
        visit(*c);
    };
    visit(*g.rt().root());
  }
}

}  // namespace
