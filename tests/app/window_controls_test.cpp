// The reader's controls the game hands a window: buttons the overlay has, and the swipe area
// read from the layout the scenes are generated with.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "support/temp_dir.hpp"

namespace {

// The names are written in the game's code and the buttons by the scene generator: a button
// renamed there would leave a key pressing nothing.
TEST(ReaderControls, EachNamesAButtonOfTheOverlay) {
  std::string error;
  const game::ReaderControls c = game::readerControls(ONEMORE_TEST_ASSETS, error);
  EXPECT_EQ(error, "");
  std::vector<std::string> errors;
  auto overlay = plat::buildScene(game::kOverlay, ONEMORE_TEST_ASSETS, game::types(), errors);
  ASSERT_NE(overlay, nullptr) << (errors.empty() ? "" : errors.front());
  for (const std::string* name :
       {&c.fastForward, &c.autoAdvance, &c.backlog, &c.older, &c.newer, &c.settings, &c.close}) {
    auto it = overlay->byName.find(*name);
    ASSERT_NE(it, overlay->byName.end()) << *name << " is not in the overlay";
    for (const plat::Object* o : it->second)
      EXPECT_TRUE(o->button) << *name << " is not a button";
  }
}

TEST(ReaderControls, TheSwipeAreaRunsFromTheStandardTextBoxToTheCanvasBottom) {
  std::string error;
  const plat::Rect a = game::readerControls(ONEMORE_TEST_ASSETS, error).backlogSwipe;
  ASSERT_EQ(error, "");
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.w, 1080);
  EXPECT_EQ(a.y + a.h, 1920);

  // The box's top as the layout file has it, at the standard size and when it moves.
  auto layout = nlohmann::json::parse(
      testing_support::bytesOf(std::filesystem::path(ONEMORE_TEST_ASSETS) / "layout.json"));
  EXPECT_EQ(a.y, layout["textSizes"][0]["box"][1].get<float>());
  layout["textSizes"][0]["box"][1] = 1500;
  testing_support::TempDir dir;
  testing_support::writeBytes(dir.path / "layout.json", layout.dump());
  const plat::Rect b = game::readerControls(dir.path.string(), error).backlogSwipe;
  EXPECT_EQ(error, "");
  EXPECT_EQ(b.y, 1500);
  EXPECT_EQ(b.h, 420);

  // No layout: the buttons still, but no area to swipe in, and why.
  const game::ReaderControls none = game::readerControls((dir.path / "nowhere").string(), error);
  EXPECT_NE(error.find("layout.json"), std::string::npos) << error;
  EXPECT_EQ(none.backlogSwipe.h, 0);
  EXPECT_EQ(none.backlog, "log");
}

}  // namespace
