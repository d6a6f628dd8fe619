// The whole game from an empty store: the Marro route with every right answer, then the Vesk
// route to its end.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "support/harness.hpp"
#include "support/temp_dir.hpp"

namespace {

using testing_support::Game;

using testing_support::playMarroRoute;
using testing_support::playVeskRoute;

TEST(Walkthrough, TheWholeGameFromAnEmptyStore) {
  Game g;
  ASSERT_TRUE(g.start());
  ASSERT_NO_FATAL_FAILURE(playMarroRoute(g));
  EXPECT_EQ(g.store().getInt("marropass"), 1);
  EXPECT_EQ(g.store().getString("VeskScenes"), "Vesk");
  EXPECT_TRUE(g.errors().empty()) << g.errors().front();

  // The menu now offers the Vesk route; it plays through its five chapters to the run ending.
  ASSERT_NO_FATAL_FAILURE(playVeskRoute(g));
  EXPECT_EQ(g.store().getInt("nomore"), 1);
  EXPECT_EQ(g.store().getString("VeskScenes"), "Vesk");
  for (std::string_view flag : shell::kChapterFlags)
    EXPECT_EQ(g.store().getInt(flag), flag == "Vesk6" ? 0 : 1) << flag;
  EXPECT_TRUE(g.errors().empty()) << g.errors().front();
}

}  // namespace

namespace {

// The same play-through, recorded as an input script from its trace and replayed by the real
// executable: the headless driver reproduces the game exactly (this is how a bug report replays).
TEST(Walkthrough, ARecordedScriptReplaysTheWholeGameInTheDriver) {
  Game g;
  ASSERT_TRUE(g.start());
  ASSERT_NO_FATAL_FAILURE(playMarroRoute(g));
  ASSERT_NO_FATAL_FAILURE(playVeskRoute(g));
  std::string script;
  std::vector<std::string> loads;
  for (const auto& e : g.events()) {
    char line[128];
    // A moment just before the event's frame, so rounding cannot move it to the next frame.
    double at = e["frame"].get<double>() / 60 - 1e-4;
    if (e["ev"] == "tap") {
      std::snprintf(line, sizeof line, "at %.6f tap %.3f %.3f\n", at, e["x"].get<double>(),
                    e["y"].get<double>());
      script += line;
    } else if (e["ev"] == "press") {
      std::snprintf(line, sizeof line, "at %.6f press %s\n", at,
                    e["obj"].get<std::string>().c_str());
      script += line;
    } else if (e["ev"] == "load") {
      loads.push_back(e["name"]);
    }
  }
  testing_support::TempDir tmp;
  const std::string dir = tmp.path.string();
  std::ofstream(dir + "/game.txt") << script;
  std::string cmd = std::string(ONEMORE_EXE) + " --headless --store :memory: --input " + dir +
                    "/game.txt --trace " + dir + "/trace.jsonl --until " +
                    std::to_string(g.rt().clock()) + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream trace(dir + "/trace.jsonl");
  std::vector<std::string> replayed;
  bool finished = false;
  for (std::string l; std::getline(trace, l);) {
    auto e = testing_support::json::parse(l);
    if (e["ev"] == "load") replayed.push_back(e["name"]);
    if (e["ev"] == "set" && e["key"] == "nomore" && e["value"] == 1) finished = true;
    EXPECT_NE(e["ev"], "error") << l;
  }
  EXPECT_EQ(replayed, loads);
  EXPECT_TRUE(finished);
}

}  // namespace
