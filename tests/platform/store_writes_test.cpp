// Writes during play that cannot reach the file: the game hears of it, the save button says so,
// nothing is reported as stored that is not, and the write reaches the file once it can.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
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

// What a fault during play arranges, and what undoing it takes.
struct PlayArena {
  const testing_support::StoreBackend* b = nullptr;
  fs::path dir;
  std::string file;
  FaultVfs* vfs = nullptr;
  sqlite3* holder = nullptr;  // another program's connection
};

void rawExec(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, "unix");
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  const std::string why = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error(std::string(sql) + ": " + why);
}

struct PlayFault {
  const char* what;
  std::function<void(PlayArena&)> strike, undo;
  std::string_view told;  // the player's line
  bool saves;             // a save during the fault reaches the file at the path at once
  const testing_support::StoreBackend* only = nullptr;
};

const PlayFault kPlayFaults[] = {
    {"a full disk", [](PlayArena& a) { a.vfs->full = true; },
     [](PlayArena& a) { a.vfs->full = false; }, plat::notice::kWriteFull, false},
    {"another program holds the write lock",
     [](PlayArena& a) {
       sqlite3_open_v2(a.file.c_str(), &a.holder, SQLITE_OPEN_READWRITE, "unix");
       ASSERT_EQ(sqlite3_exec(a.holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
     },
     [](PlayArena& a) {
       sqlite3_exec(a.holder, "COMMIT", nullptr, nullptr, nullptr);
       sqlite3_close(a.holder);
     },
     plat::notice::kWriteBusy, false, &testing_support::kSqliteBackend},
    {"another program gives the table of kept rows other columns",
     [](PlayArena& a) { rawExec(a.file, "DROP TABLE kept; CREATE TABLE kept(a, b, c)"); },
     [](PlayArena& a) {
       rawExec(a.file,
               "DROP TABLE kept; CREATE TABLE kept(tbl TEXT NOT NULL, key TEXT NOT NULL, "
               "value TEXT NOT NULL, PRIMARY KEY(tbl, key))");
     },
     plat::notice::kWriteFailed, true, &testing_support::kSqliteBackend},
    {"a copy renamed over the store, as a sync tool puts one in place",
     [](PlayArena& a) {
       const std::string copy = (a.dir / ("copy-" + std::string(a.b->fileName))).string();
       {
         std::vector<std::string> m;
         auto s = a.b->open(copy, m);
         s->setString("Scenes", "Marro");
         s->setInt("Marro0", 1);
       }
       fs::rename(copy, a.file);
     },
     nullptr, plat::notice::kStoreReplaced, true},
    {"the store deleted", [](PlayArena& a) { fs::remove(a.file); }, nullptr,
     plat::notice::kStoreGone, true},
};

bool save(plat::Store& s, const char* scene, int image, int text) {
  plat::Store::Batch slot(s);
  s.setString("Scenes", scene);
  s.setInt("image", image);
  s.setInt("text", text);
  return slot.commit();
}

// The writes one action of the game makes during a fault, and those of the rows beside the
// progress (a setting, two read marks, the loop record): the player is told, none is said to be
// stored that is not in the file at the path, and once the fault is gone every one is there.
TEST_P(StoreWrites, WritesDuringAFaultReachTheFileAtThePathOnceTheyCan) {
  for (const PlayFault& fault : kPlayFaults) {
    if (fault.only && fault.only != &backend()) continue;
    SCOPED_TRACE(fault.what);
    TempDir dir;
    FaultVfs vfs;
    PlayArena a{&backend(), dir.path, fileIn(dir), &vfs};
    Game g;
    g.useStore(openStore(a.file));
    ASSERT_TRUE(g.start());
    g.until(0.2);
    g.store().setInt("Vesk1", 1);
    ASSERT_TRUE(save(g.store(), "Marro1", 1, 1));
    const std::size_t before = g.rt().notices().size();

    fault.strike(a);
    if (HasFatalFailure()) return;  // nothing to test without the fault
    const bool saved = save(g.store(), "Marro2", 5, 4);
    EXPECT_EQ(saved, fault.saves);
    if (saved) {
      EXPECT_EQ(backend().peek(a.file, "image"), "5") << "said saved, not in the file";
    }
    g.store().put("settings", "mute", "1");
    g.store().put("read", "Marro2/5/3", "1");
    g.store().put("read", "Marro2/5/4", "1");
    g.store().put("record", "deaths", "1");
    g.store().put("record", "death.gameover_maze", "1");
    g.store().setInt("Vesk2", 1);
    const auto& notices = g.rt().notices();
    EXPECT_GT(notices.size(), before) << "the player was not told";
    if (notices.size() > before) {
      EXPECT_EQ(notices[before].key, fault.told);
    }

    if (fault.undo) fault.undo(a);
    g.until(g.rt().clock() + 4);
    EXPECT_EQ(g.store().unwritten(), 0u);
    const bool claimed = std::any_of(g.log.begin(), g.log.end(), [](const std::string& l) {
      return l.find("every kept write has reached the file") != std::string::npos;
    });
    EXPECT_EQ(claimed, !fault.saves || fault.told == plat::notice::kWriteFailed);
    g.useStore(plat::Store::memory());  // the game ends

    // In the file at the path, alone (as a copy of it is, by a sync tool or by hand; SQLite's
    // log is emptied into its file as the game ends): every write of the action, and, for a store
    // deleted, every write before.
    const std::string alone = (dir.path / ("alone-" + std::string(backend().fileName))).string();
    fs::copy_file(a.file, alone);
    EXPECT_EQ(backend().peek(alone, "Scenes"), "Marro2");
    EXPECT_EQ(backend().peek(alone, "image"), "5");
    EXPECT_EQ(backend().peek(alone, "text"), "4");
    EXPECT_EQ(backend().peek(alone, "Vesk2"), "1");
    EXPECT_EQ(backend().peek(alone, "Vesk1"), "1");
    EXPECT_EQ(backend().peekRow(alone, "settings", "mute"), "1");
    EXPECT_EQ(backend().peekRow(alone, "read", "Marro2/5/3"), "1");
    EXPECT_EQ(backend().peekRow(alone, "read", "Marro2/5/4"), "1");
    EXPECT_EQ(backend().peekRow(alone, "record", "deaths"), "1");
    EXPECT_EQ(backend().peekRow(alone, "record", "death.gameover_maze"), "1");
  }
}

// Another process holds the store's write lock while the player reads, changes two settings and
// dies in "Marro2": each frame waits for it at most a short moment, however many writes the frame
// makes, and every write reaches the file once the lock is gone. (bench/store_bench.cpp holds the
// frame to its budget; this bound leaves room for a slow machine.)
TEST(StoreUnderAHeldLock, NoFrameWaitsLongAndEveryWriteLandsAfter) {
  TempDir dir;
  const std::string file = (dir.path / "progress.db").string();
  std::vector<std::string> m;
  testing_support::kSqliteBackend.open(file, m);  // the store, made before the lock is taken
  testing_support::LockHolder other(file);
  ASSERT_TRUE(other.held()) << "the other process took no lock";

  Game g;
  g.useStore(testing_support::kSqliteBackend.open(file, m));
  testing_support::resume(g, "Marro2", 7, 1);
  std::string err;
  const double longest = testing_support::longestStep(g, testing_support::kPlayUnderALock,
                                                      testing_support::kPlayUnderALockEnds, err);
  ASSERT_GE(longest, 0) << err;
  ASSERT_TRUE(g.inScene("Start")) << "the death did not come";
  EXPECT_EQ(g.store().table("record").count("death.gameover_maze"), 1u);
  EXPECT_GT(g.store().unwritten(), 0u) << "the lock held nothing off";
  // The store's own budget is 30 ms a frame; each write waited 50 ms before, two in one frame.
  EXPECT_LT(longest, 80.0) << "a frame waited " << longest << " ms on the store";
  std::printf("longest frame step while another process holds the lock: %.1f ms\n", longest);

  EXPECT_TRUE(other.release());
  g.until(g.rt().clock() + 31);  // the attempts are spaced out to half a minute at most
  EXPECT_EQ(g.store().unwritten(), 0u);
  g.useStore(plat::Store::memory());
  EXPECT_EQ(testing_support::kSqliteBackend.peekRow(file, "record", "death.gameover_maze"), "1");
  EXPECT_EQ(testing_support::kSqliteBackend.peekRow(file, "settings", "mute"), "1");
}

}  // namespace
