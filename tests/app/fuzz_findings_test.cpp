// Faults the fuzz targets (fuzz/) found, each kept here as a plain case.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "platform/headless/driver.hpp"
#include "platform/runtime.hpp"
#include "platform/store.hpp"
#include "shell/keys.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// A tap coordinate past the range of a float became an infinity instead of being refused.
TEST(FuzzFindings, TapCoordinatesBeyondAFloatAreRefused) {
  for (const char* script : {"at 1 tap 1e39 0\n", "at 1 tap 0 -1e39\n", "at 1 tap 1e300 1e300\n"}) {
    std::vector<plat::headless::Command> cmds;
    std::string err;
    EXPECT_FALSE(plat::headless::parseInput(script, cmds, err)) << script;
    EXPECT_NE(err.find("input line 1: tap coordinates"), std::string::npos) << script << err;
  }
  std::vector<plat::headless::Command> cmds;
  std::string err;
  ASSERT_TRUE(plat::headless::parseInput("at 1 tap 3e38 -3e38\n", cmds, err)) << err;
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_TRUE(std::isfinite(cmds[0].x) && std::isfinite(cmds[0].y));
}

// Two long delays added up to an infinite time, and one far time kept the driver simulating for
// ever; both are refused with the line that asks for them.
TEST(FuzzFindings, TimesTooFarAwayAreRefused) {
  for (auto [script, line] : {std::pair{"at 1e308 tap\n", 1},
                              {"at 1 tap\n+1e308 tap\n+1e308 tap\n", 2},
                              {"at 9e6 tap\n+2e6 tap\n", 2}}) {
    std::vector<plat::headless::Command> cmds;
    std::string err;
    EXPECT_FALSE(plat::headless::parseInput(script, cmds, err)) << script;
    EXPECT_NE(err.find("input line " + std::to_string(line) + ": the time is too large"),
              std::string::npos)
        << err;
  }
}

using testing_support::TempDir;

// A scene file with a number too large for a double ended the game (an uncaught out_of_range
// from the JSON parser) instead of being refused with the file's name.
TEST(FuzzFindings, ASceneFileWithAnOverlargeNumberIsRefused) {
  TempDir assets;
  fs::create_directories(assets.path / "scenes");
  std::ofstream(assets.path / "scenes" / "Start.json")
      << R"({"objects": [{"name": "a", "rect": [0, 0, 1e329, 10]}]})";
  std::vector<std::string> errors;
  auto scene = plat::buildScene("Start", assets.path.string(), game::types(), errors);
  EXPECT_FALSE(scene);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Start.json: not valid JSON"), std::string::npos) << errors[0];
}

// Objects nested many thousand levels deep exhausted the stack of the recursive builder (the game
// crashed on loading the file); such a tree is refused.
TEST(FuzzFindings, ASceneNestedTooDeepIsRefused) {
  TempDir assets;
  fs::create_directories(assets.path / "scenes");
  const int kLevels = 50000;
  std::string text = R"({"objects": [)";
  for (int i = 0; i < kLevels; ++i)
    text += R"({"name": "a", "children": [)";
  for (int i = 0; i < kLevels; ++i)
    text += "]}";
  text += "]}";
  std::ofstream(assets.path / "scenes" / "Start.json") << text;
  std::vector<std::string> errors;
  auto scene = plat::buildScene("Start", assets.path.string(), game::types(), errors);
  EXPECT_FALSE(scene);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("nested more than 64 levels deep"), std::string::npos) << errors[0];
}

// A store file whose key index disagrees with its rows passed the quick check; the next write of
// a key then went to another key's row, and the saved game was lost. It is damage: moved aside,
// with its rows (read without the index) copied into the new store.
TEST(FuzzFindings, AStoreWithADamagedKeyIndexIsMovedAsideWithItsRows) {
  TempDir dir;
  const std::string file = (dir.path / "progress.db").string();
  std::vector<std::string> messages;
  {
    auto s = plat::Store::open(file, shell::keyKind, messages);
    s->setInt("marropass", 1);
    plat::Store::Batch slot(*s);
    s->setString("Scenes", "Marro2");
    s->setInt("image", 12);
    s->setInt("text", 3);
  }
  ASSERT_TRUE(messages.empty()) << messages.front();
  ASSERT_FALSE(fs::exists(file + "-wal"));

  // Where the key index lives, and the page size.
  int root = 0, pageSize = 0;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto one = [&](const char* sql) {
      sqlite3_stmt* st = nullptr;
      int v = 0;
      if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
      return v;
    };
    root = one("SELECT rootpage FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'progress'");
    pageSize = one("PRAGMA page_size");
    sqlite3_close(db);
  }
  ASSERT_GT(root, 1);
  ASSERT_GT(pageSize, 0);

  // Rename the key "image" in the index only; the page stays well formed.
  std::vector<char> bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::size_t begin = static_cast<std::size_t>(root - 1) * static_cast<std::size_t>(pageSize);
  ASSERT_LE(begin + static_cast<std::size_t>(pageSize), bytes.size());
  std::string page(bytes.begin() + static_cast<long>(begin),
                   bytes.begin() + static_cast<long>(begin) + pageSize);
  std::size_t at = page.find("image");
  ASSERT_NE(at, std::string::npos);
  bytes[begin + at + 4] = 'f';
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // The damage is of the kind a quick check does not see.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(db);
  }

  auto s = plat::Store::open(file, shell::keyKind, messages);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("is damaged"), std::string::npos) << messages[0];
  EXPECT_EQ(s->getInt("image"), 12);
  EXPECT_EQ(s->getString("Scenes"), "Marro2");
  EXPECT_EQ(s->getInt("text"), 3);
  EXPECT_EQ(s->getInt("marropass"), 1);
  // The new store's index is whole: a write goes to its own key.
  s->setInt("image", 13);
  s.reset();
  messages.clear();
  s = plat::Store::open(file, shell::keyKind, messages);
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(s->getInt("image"), 13);
  EXPECT_EQ(s->getInt("text"), 3);
  int aside = 0;
  for (const auto& e : fs::directory_iterator(dir.path))
    aside += e.path().filename().string().rfind("progress.db.damaged-", 0) == 0;
  EXPECT_EQ(aside, 1);
}

}  // namespace
