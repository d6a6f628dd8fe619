// Writes during play that cannot reach the file: the game hears of it, the save button says so,
// nothing is reported as stored that is not, and the write reaches the file once it can.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/notice_keys.hpp"
#include "platform/store.hpp"
#include "shell/keys.hpp"
#include "support/fault_vfs.hpp"
#include "support/harness.hpp"
#include "support/store_backends.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using testing_support::at;
using testing_support::FaultVfs;
using testing_support::Game;
using testing_support::kFrame;

using testing_support::TempDir;

class StoreWrites : public testing::TestWithParam<const testing_support::StoreBackend*> {
 protected:
  const testing_support::StoreBackend& backend() const { return *GetParam(); }
  std::string fileIn(const TempDir& dir) const { return (dir.path / backend().fileName).string(); }
  // A value as another program reads it from the file (past any injected fault), or "-" when
  // absent.
  std::string inFile(const std::string& file, const std::string& key) const {
    return backend().peek(file, key);
  }
  std::unique_ptr<plat::Store> openStore(const std::string& file) const {
    std::vector<std::string> m;
    auto s = backend().open(file, m);
    if (!m.empty() || s->path().empty())
      throw std::runtime_error("the store did not open: " + file);
    return s;
  }
};
INSTANTIATE_TEST_SUITE_P(, StoreWrites, testing_support::bothStoreBackends(),
                         testing_support::storeBackendName);

// The save button in "Marro2" while the disk fills and empties again.
TEST_P(StoreWrites, ASaveThatCannotBeWrittenSaysSoAndIsWrittenWhenThereIsRoom) {
  TempDir dir;
  const std::string file = fileIn(dir);
  FaultVfs vfs;
  Game g;
  g.useStore(openStore(file));
  testing_support::resume(g, "Marro2", 0, 3);
  // Saved on line 3; a tap shows line 4; saved again on a full disk, then twice with room.
  g.run(at(2.4, "press savebutton"), 2.5);
  ASSERT_EQ(inFile(file, "text"), "3");
  g.run(at(3.0, "tap"), 3.1);
  vfs.full = true;
  g.run(at(3.5, "press savebutton"), 4);
  EXPECT_EQ(testing_support::textsOf(g, "savebuttontext", 0, 4),
            (std::vector<std::string>{"保存成功", "保存失败", "存档"}));
  EXPECT_EQ(g.events("set", "text").size(), 1u)
      << "a failed write showed as stored";  // only the save at 2.4 s
  EXPECT_EQ(inFile(file, "text"), "3");
  EXPECT_EQ(g.store().getInt("text"), 4);  // the game goes on with it
  EXPECT_EQ(g.store().unwritten(), 3u);
  ASSERT_EQ(g.rt().notices().size(), 1u);
  EXPECT_EQ(g.rt().notices()[0].key, plat::notice::kWriteFull);
  EXPECT_NEAR(g.rt().notices()[0].at, 3.5, kFrame);
  ASSERT_FALSE(g.errors().empty());
  EXPECT_NE(g.errors().back().find("\"Scenes\", \"image\", \"text\""), std::string::npos)
      << g.errors().back();
  EXPECT_EQ(g.errors().back().find(dir.path.string()), std::string::npos);

  // Room again: the same save, on the same line, is written, and only then shown as stored.
  vfs.full = false;
  g.run(at(4.2, "press savebutton"), 4.5);
  EXPECT_EQ(testing_support::textsOf(g, "savebuttontext", 4, 4.5),
            (std::vector<std::string>{"保存成功"}));
  EXPECT_EQ(inFile(file, "text"), "4");
  EXPECT_EQ(g.store().unwritten(), 0u);
  auto events = g.events();
  std::size_t lastSet = 0, label = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i]["ev"] == "set" && events[i]["key"] == "text") lastSet = i;
    if (events[i]["ev"] == "text" && events[i]["obj"] == "savebuttontext") label = i;
  }
  EXPECT_LT(lastSet, label);
  EXPECT_NEAR(events[lastSet]["t"].get<double>(), 4.2, kFrame);
  EXPECT_EQ(g.rt().notices().size(), 1u) << "told again while the store writes";
}

// A write that failed is tried again within a second or so of frames, with no write to carry it.
TEST_P(StoreWrites, AFailedWriteIsWrittenAgainByTheFrames) {
  TempDir dir;
  const std::string file = fileIn(dir);
  FaultVfs vfs;
  Game g;
  g.useStore(openStore(file));
  ASSERT_TRUE(g.start());
  vfs.full = true;
  g.store().setInt("Vesk3", 1);  // as a chapter start stores its flag
  EXPECT_TRUE(g.events("set", "Vesk3").empty());
  g.until(0.5);
  vfs.full = false;
  g.until(3);
  auto sets = g.events("set", "Vesk3");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_GT(sets[0]["t"].get<double>(), 0.5);
  EXPECT_EQ(inFile(file, "Vesk3"), "1");
  EXPECT_EQ(g.store().unwritten(), 0u);
}

// A value the cache holds already is still written: the file may not have it.
TEST_P(StoreWrites, AWriteIsNeverSkippedAsUnchanged) {
  TempDir dir;
  const std::string file = fileIn(dir);
  auto s = openStore(file);
  s->setInt("image", 3);
  backend().poke(file, {{"image", 9}});
  s->setInt("image", 3);
  EXPECT_EQ(inFile(file, "image"), "3");
}

// What another program commits to the file is read before the next write and at a scene load,
// so the cache never hides it.
TEST_P(StoreWrites, AnotherProgramsWriteIsNotHiddenByTheCache) {
  TempDir dir;
  const std::string file = fileIn(dir);
  auto s = openStore(file);
  s->setString("Scenes", "Marro1");
  backend().poke(file, {{"Scenes", std::string("Marro2")}, {"Vesk2", 1}});
  s->refresh();
  EXPECT_EQ(s->getString("Scenes"), "Marro2");
  EXPECT_EQ(s->getInt("Vesk2"), 1);
  backend().poke(file, {{"Scenes", std::string("Marro")}});
  s->setInt("image", 1);  // a write reads the file first
  EXPECT_EQ(s->getString("Scenes"), "Marro");
  EXPECT_EQ(inFile(file, "Vesk2"), "1") << "the write lost what the other program wrote";
}

// Another program holds the write lock: each frame waits at most one short moment, the writes
// wait in memory, and reach the file once the lock is gone.
TEST_P(StoreWrites, ABusyFileHoldsAFrameOnlyBrieflyAndTheWritesWait) {
  if (!backend().sqlite()) GTEST_SKIP() << "the key-value file has no lock another program takes";
  TempDir dir;
  const std::string file = fileIn(dir);
  auto s = openStore(file);
  std::vector<std::string> seen, problems;
  s->setObserver([&](std::string_view k, const plat::Store::Value&) { seen.emplace_back(k); });
  s->setProblemSink([&](const plat::Store::Problem& p) {
    if (!p.info) problems.push_back(p.notice);
  });
  sqlite3* other = nullptr;
  sqlite3_open(file.c_str(), &other);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  const auto t0 = std::chrono::steady_clock::now();
  s->setInt("donttouch", 1);
  s->setInt("Vesk4", 1);
  bool saved = true;
  {
    plat::Store::Batch slot(*s);
    s->setString("Scenes", "Marro2");
    saved = slot.commit();
  }
  const auto waited = std::chrono::steady_clock::now() - t0;
  // One wait of 50 ms, not one per write (a 2 s wait each would be 6 s).
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
  EXPECT_FALSE(saved);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(s->unwritten(), 3u);
  ASSERT_EQ(problems.size(), 3u);  // each write told, the player once
  EXPECT_EQ(problems[0], plat::notice::kWriteBusy);
  EXPECT_EQ(problems[1], "");
  EXPECT_EQ(s->getInt("Vesk4"), 1);

  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  for (int frame = 0; frame < 120 && s->unwritten() > 0; ++frame)
    s->retry();
  EXPECT_EQ(s->unwritten(), 0u);
  EXPECT_EQ(seen, (std::vector<std::string>{"donttouch", "Vesk4", "Scenes"}));
  EXPECT_EQ(inFile(file, "Scenes"), "Marro2");
  EXPECT_EQ(inFile(file, "Vesk4"), "1");
  sqlite3_close(other);
}

// The save slot reaches the disk itself, not only the system's cache: its commit syncs. Other
// writes do not (a sync on every lock of a timed sequence would hold frames).
TEST_P(StoreWrites, TheSaveIsSyncedToTheDisk) {
  TempDir dir;
  const std::string file = fileIn(dir);
  FaultVfs vfs;
  auto s = openStore(file);
  s->setInt("donttouch", 1);
  const int before = vfs.syncs;
  s->setInt("donttouch", 0);
  EXPECT_EQ(vfs.syncs, before);
  {
    plat::Store::Batch slot(*s);
    s->setString("Scenes", "Marro1");
    s->setInt("image", 2);
    EXPECT_TRUE(slot.commit());
  }
  EXPECT_GT(vfs.syncs, before);
  const int after = vfs.syncs;
  s->setInt("donttouch", 1);
  EXPECT_EQ(vfs.syncs, after) << "the full sync outlived the batch";
}

}  // namespace
