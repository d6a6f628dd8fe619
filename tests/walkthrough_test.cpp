// The whole game from an empty store: the Marro route with every right answer, then the Vesk
// route to its end.
#include <gtest/gtest.h>

#include <map>

#include "harness.hpp"

namespace {

using testing_support::Game;

// The right answers of each scene; where several are on screen, the first listed is pressed.
const std::map<std::string, std::vector<std::string>> kRightAnswers = {
    {"Start", {"newgame"}},
    {"Marro", {"right"}},
    {"Marro1",
     {"shield", "umbrella2", "medicine2", "mirror4", "mask5", "reason6", "glasses7", "qian"}},
    {"Marro2", {"left", "front2", "red", "green"}},
};

TEST(Walkthrough, TheWholeGameFromAnEmptyStore) {
  Game g;
  ASSERT_TRUE(g.start());
  auto reach = [&](const char* scene, double limit) {
    return g.play(
        0.9, [&] { return g.inScene(scene); }, g.rt().clock() + limit,
        kRightAnswers.at(g.rt().sceneName()));
  };
  ASSERT_TRUE(reach("Marro", 5));
  ASSERT_TRUE(reach("Marro1", 300)) << g.rt().sceneName();
  ASSERT_TRUE(reach("Marro2", 600)) << g.rt().sceneName();
  ASSERT_TRUE(reach("Start", 900)) << g.rt().sceneName();
  EXPECT_EQ(g.store().getInt("marropass"), 1);
  EXPECT_EQ(g.store().getString("VeskScenes"), "Vesk");
  EXPECT_TRUE(g.errors().empty()) << g.errors().front();

  // The menu now offers the Vesk route; it plays through its five chapters to the run ending.
  const std::vector<std::string> route = {"Vesk", "Vesk1", "Vesk2", "Vesk3", "Vesk4", "Vesk5"};
  for (const std::string& s : route) {
    ASSERT_TRUE(g.play(0.9, [&] { return g.inScene(s); }, g.rt().clock() + 5, {"veskroute"})) << s;
    ASSERT_TRUE(g.play(0.9, [&] { return g.inScene("Start"); }, g.rt().clock() + 900, {"run"}))
        << s;
  }
  EXPECT_EQ(g.store().getInt("nomore"), 1);
  EXPECT_EQ(g.store().getString("VeskScenes"), "Vesk");
  for (std::string_view flag : shell::kChapterFlags)
    EXPECT_EQ(g.store().getInt(flag), flag == "Vesk6" ? 0 : 1) << flag;
  EXPECT_TRUE(g.errors().empty()) << g.errors().front();
}

}  // namespace
