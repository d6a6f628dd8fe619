// The progress store, on each backend: persistence, WAL mode for SQLite, damaged files moved
// aside.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "platform/store.hpp"
#include "shell/keys.hpp"
#include "support/store_backends.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using testing_support::StoreBackend;

class Store : public testing::TestWithParam<const StoreBackend*> {
 protected:
  const StoreBackend& backend() const { return *GetParam(); }
  std::unique_ptr<plat::Store> open(const std::string& file, std::vector<std::string>& m) const {
    return backend().open(file, m);
  }
};
INSTANTIATE_TEST_SUITE_P(, Store, testing_support::bothStoreBackends(),
                         testing_support::storeBackendName);

using testing_support::TempDir;

std::vector<fs::path> entries(const fs::path& dir) {
  std::vector<fs::path> out;
  for (auto& e : fs::directory_iterator(dir))
    out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_P(Store, ValuesSurviveClosingAndReopening) {
  TempDir d;
  std::string file = (d.path / backend().fileName).string();
  std::vector<std::string> msgs;
  {
    auto s = open(file, msgs);
    s->setInt("Marro0", 1);
    s->setString("Scenes", "Marro1");
    s->setInt("image", 7);
    s->setInt("image", -3);
    EXPECT_EQ(s->getInt("image"), -3);
  }
  auto s = open(file, msgs);
  EXPECT_TRUE(msgs.empty());
  EXPECT_EQ(s->getInt("Marro0"), 1);
  EXPECT_EQ(s->getString("Scenes"), "Marro1");
  EXPECT_EQ(s->getInt("image"), -3);
  EXPECT_FALSE(s->has("VeskScenes"));
  EXPECT_EQ(s->getInt("nomore"), 0);
  EXPECT_EQ(s->getString("VeskScenes"), "");

  if (!backend().sqlite()) return;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_P(Store, WritesReachTheFileAtOnce) {
  TempDir d;
  std::string file = (d.path / backend().fileName).string();
  std::vector<std::string> msgs;
  auto writer = open(file, msgs);
  writer->setString("VeskScenes", "Vesk3");
  // A second connection sees the committed write while the first is still open.
  auto reader = open(file, msgs);
  EXPECT_EQ(reader->getString("VeskScenes"), "Vesk3");
}

// Real damage only; rows of the wrong kind, another table layout and the other faults are in
// tests/platform/store_faults_test.cpp, the key-value file's own in keyfile_test.cpp.
TEST_P(Store, DamagedFilesAreMovedAsideAndANewStoreStarts) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"garbage",
       [](const std::string& f) { std::ofstream(f) << "this is not a database at all"; }},
      {"truncated",
       [&](const std::string& f) {
         std::vector<std::string> m;
         { open(f, m)->setInt("Marro0", 1); }
         fs::remove(f + "-wal");
         fs::remove(f + "-shm");
         // SQLite's first page alone; the key-value file's first line and a part of its entry.
         fs::resize_file(
             f, backend().sqlite() ? 1000 : std::string("onemore-progress 1\n").size() + 12);
       }},
  };
  for (const Case& c : cases) {
    TempDir d;
    std::string file = (d.path / backend().fileName).string();
    c.make(file);
    std::uintmax_t before = fs::file_size(file);
    std::vector<std::string> msgs;
    auto s = open(file, msgs);
    ASSERT_EQ(msgs.size(), 1u) << c.what;
    EXPECT_NE(msgs[0].find(file), std::string::npos) << msgs[0];
    EXPECT_NE(msgs[0].find(".damaged-"), std::string::npos) << msgs[0];
    EXPECT_TRUE(s->values().empty()) << c.what;
    // The old file is kept, byte for byte, under the name the message gives.
    fs::path moved;
    for (auto& e : entries(d.path))
      if (e.string().find(".damaged-") != std::string::npos && e.extension() != ".db-wal" &&
          e.string().find("-wal") == std::string::npos &&
          e.string().find("-shm") == std::string::npos)
        moved = d.path / e;
    ASSERT_FALSE(moved.empty()) << c.what;
    EXPECT_NE(msgs[0].find(moved.string()), std::string::npos) << msgs[0];
    EXPECT_EQ(fs::file_size(moved), before) << c.what;
    // And the new store works.
    s->setInt("Marro0", 1);
    s.reset();
    std::vector<std::string> again;
    EXPECT_EQ(open(file, again)->getInt("Marro0"), 1);
    EXPECT_TRUE(again.empty());
  }
}

}  // namespace

namespace {

// What another program reads from the file.
std::string inFile(const StoreBackend& b, const std::string& file, const char* key) {
  std::string v = b.peek(file, key);
  return v == "-" ? "(absent)" : v;
}

TEST_P(Store, BatchReachesTheFileTogether) {
  TempDir d;
  std::string file = (d.path / backend().fileName).string();
  std::vector<std::string> msgs;
  auto writer = open(file, msgs);
  std::vector<std::string> seen;
  writer->setObserver([&](std::string_view k, const plat::Store::Value&) { seen.emplace_back(k); });
  {
    plat::Store::Batch slot(*writer);
    writer->setString("Scenes", "Marro2");
    writer->setInt("image", 30);
    EXPECT_EQ(writer->getInt("image"), 30);                    // visible at once to the game
    EXPECT_EQ(inFile(backend(), file, "Scenes"), "(absent)");  // not yet in the file
    EXPECT_TRUE(seen.empty()) << "a write was reported before its commit";
    writer->setInt("text", 1);
    EXPECT_TRUE(slot.commit());
    EXPECT_EQ(seen, (std::vector<std::string>{"Scenes", "image", "text"}));
  }
  EXPECT_EQ(inFile(backend(), file, "Scenes"), "Marro2");
  EXPECT_EQ(inFile(backend(), file, "image"), "30");
  EXPECT_EQ(inFile(backend(), file, "text"), "1");
  writer.reset();
  auto reader = open(file, msgs);
  EXPECT_EQ(reader->getString("Scenes"), "Marro2");
  EXPECT_TRUE(msgs.empty()) << msgs.front();
}

// A second instance of the game on the same file reads it, writes nothing to it, and says so.
TEST_P(Store, ASecondInstanceReadsTheFileAndKeepsItsWritesInMemory) {
  TempDir d;
  std::string file = (d.path / backend().fileName).string();
  std::vector<std::string> msgs;
  auto first = open(file, msgs);
  first->setString("VeskScenes", "Vesk3");
  ASSERT_TRUE(msgs.empty());
  auto second = open(file, msgs);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_NE(msgs[0].find("another instance of the game has it open"), std::string::npos) << msgs[0];
  EXPECT_TRUE(second->fellBack());
  EXPECT_EQ(second->getString("VeskScenes"), "Vesk3");
  second->setString("VeskScenes", "Vesk5");
  {
    plat::Store::Batch slot(*second);
    second->setString("Scenes", "Marro1");
    EXPECT_FALSE(slot.commit()) << "a save kept in memory only is not a save";
  }
  EXPECT_EQ(inFile(backend(), file, "VeskScenes"), "Vesk3");
  EXPECT_EQ(inFile(backend(), file, "Scenes"), "(absent)");
  first->setInt("marropass", 1);
  EXPECT_EQ(inFile(backend(), file, "marropass"), "1");
  // Once the first has gone, the file is free again.
  first.reset();
  second.reset();
  msgs.clear();
  auto third = open(file, msgs);
  EXPECT_TRUE(msgs.empty()) << msgs.front();
  EXPECT_FALSE(third->fellBack());
}

}  // namespace

namespace {

bool save(plat::Store& s, const char* scene, int image, int text) {
  plat::Store::Batch slot(s);
  s.setString("Scenes", scene);
  s.setInt("image", image);
  s.setInt("text", text);
  return slot.commit();
}

// After each save the store keeps a copy of itself beside it, once the copy has passed a check;
// other writes wait for the next save.
TEST_P(Store, TheCopyOfTheLastGoodStoreHoldsTheLastSave) {
  TempDir d;
  const std::string file = (d.path / backend().fileName).string();
  const std::string copy = file + "-backup";
  std::vector<std::string> msgs;
  auto s = open(file, msgs);
  ASSERT_TRUE(save(*s, "Marro1", 3, 2));
  s->retry();  // the next frame
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_TRUE(backend().whole(copy));
  EXPECT_EQ(inFile(backend(), copy, "Scenes"), "Marro1");
  s->setInt("Vesk1", 1);
  s->retry();
  EXPECT_EQ(inFile(backend(), copy, "Vesk1"), "(absent)");
  ASSERT_TRUE(save(*s, "Marro2", 4, 0));
  s->retry();
  EXPECT_EQ(inFile(backend(), copy, "Scenes"), "Marro2");
  EXPECT_EQ(inFile(backend(), copy, "Vesk1"), "1");
  EXPECT_TRUE(msgs.empty()) << msgs.front();
}

// The damaged file lost one key of its last save, whose copy was not made yet (the game was
// killed first): the save comes back whole from the copy of the one before, never half old and
// half new; what else the file holds stays.
TEST_P(Store, ASaveHalfLostComesBackWholeFromTheCopy) {
  TempDir d;
  const std::string file = (d.path / backend().fileName).string();
  const std::string copy = file + "-backup";
  std::vector<std::string> msgs;
  { ASSERT_TRUE(save(*open(file, msgs), "Marro1", 3, 2)); }
  const std::string older = testing_support::bytesOf(copy);
  {
    auto s = open(file, msgs);
    s->setInt("Vesk4", 1);
    ASSERT_TRUE(save(*s, "Marro2", 9, 8));
  }
  testing_support::writeBytes(copy, older);
  std::string b = testing_support::bytesOf(file);
  if (backend().sqlite()) {
    // The row of "image" on the page of progress rows: its key's serial type.
    const std::size_t at = b.find(std::string("image") + '\x09', 4096);
    ASSERT_LT(at, 8192u);
    b[at - 2] = static_cast<char>(b[at - 2] ^ 0x55);
  } else {
    const std::size_t at = b.find(" image 9");
    ASSERT_NE(at, std::string::npos);
    b[at + 7] = '7';  // the line no longer matches its check
  }
  testing_support::writeBytes(file, b);
  msgs.clear();
  auto s = open(file, msgs);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_NE(msgs[0].find("taken from the copy of the last good store"), std::string::npos)
      << msgs[0];
  EXPECT_EQ(s->getString("Scenes"), "Marro1");
  EXPECT_EQ(s->getInt("image"), 3);
  EXPECT_EQ(s->getInt("text"), 2);
  EXPECT_EQ(s->getInt("Vesk4"), 1);
}

}  // namespace
