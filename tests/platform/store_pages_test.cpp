// Reading a damaged SQLite file page by page: the newest pages from its log, a table whose schema
// is lost taken by the shape of its rows, long values across their overflow pages, and a tree
// that points back into itself.
#include "platform/store_pages.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <stdexcept>
#include <string>

#include "support/temp_dir.hpp"

namespace {

using plat::storefile::pages::Cell;
using plat::storefile::pages::Record;
using plat::storefile::pages::Shape;
using testing_support::bytesOf;
using testing_support::TempDir;
using testing_support::writeBytes;

// A connection that leaves its log as it is when it closes, as a killed game does.
struct Db {
  sqlite3* db = nullptr;
  explicit Db(const std::string& file) {
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open");
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0");
  }
  ~Db() { sqlite3_close(db); }
  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      const std::string why = err ? err : "";
      sqlite3_free(err);
      throw std::runtime_error(sql + ": " + why);
    }
  }
};

const std::vector<Shape> kShapes = {
    {"progress", [](const Record& r) { return r.size() == 2 && r[0].type == Cell::Type::Text; }},
    {"kept", [](const Record& r) { return r.size() == 3 && r[0].type == Cell::Type::Text; }}};

// A table's rows by their first column, the second as text or number.
std::map<std::string, std::string> byKey(const plat::storefile::pages::Found& f,
                                         const std::string& table) {
  std::map<std::string, std::string> out;
  auto t = f.tables.find(table);
  if (t == f.tables.end()) return out;
  for (const Record& r : t->second.rows) {
    const Cell& v = r.at(1);
    out[r.at(0).bytes] = v.type == Cell::Type::Int ? std::to_string(v.i) : v.bytes;
  }
  return out;
}

plat::storefile::pages::Found readFile(const std::string& file) {
  return plat::storefile::pages::read(bytesOf(file), bytesOf(file + "-wal"), kShapes);
}

TEST(StorePages, TheLogsCommittedPagesStandInForTheFiles) {
  TempDir dir;
  const std::string file = (dir.path / "s.db").string();
  {
    Db d(file);
    d.exec(
        "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
        "INSERT INTO progress VALUES('Scenes', 'Marro1'), ('image', 3);"
        "PRAGMA wal_checkpoint(TRUNCATE);"
        "UPDATE progress SET value = 'Marro2' WHERE key = 'Scenes';"
        "UPDATE progress SET value = 7 WHERE key = 'image'");
  }
  const auto withLog = readFile(file);
  EXPECT_EQ(byKey(withLog, "progress"),
            (std::map<std::string, std::string>{{"Scenes", "Marro2"}, {"image", "7"}}));
  EXPECT_TRUE(withLog.tables.at("progress").whole);
  // Without the log: what the file itself holds.
  const auto alone = plat::storefile::pages::read(bytesOf(file), "", kShapes);
  EXPECT_EQ(byKey(alone, "progress"),
            (std::map<std::string, std::string>{{"Scenes", "Marro1"}, {"image", "3"}}));
  // A log whose last frame was torn: the commit before it holds.
  std::string wal = bytesOf(file + "-wal");
  wal[wal.size() - 10] ^= 0x40;
  EXPECT_EQ(byKey(plat::storefile::pages::read(bytesOf(file), wal, kShapes), "progress"),
            (std::map<std::string, std::string>{{"Scenes", "Marro2"}, {"image", "3"}}));
}

TEST(StorePages, ATableWhoseSchemaIsLostIsTakenByTheShapeOfItsRows) {
  TempDir dir;
  const std::string file = (dir.path / "s.db").string();
  {
    Db d(file);
    d.exec(
        "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
        "CREATE TABLE kept(tbl TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL, "
        "PRIMARY KEY(tbl, key));"
        "INSERT INTO progress VALUES('marropass', 1), ('VeskScenes', 'Vesk3');"
        "INSERT INTO kept VALUES('settings', 'mute', '1');"
        "PRAGMA wal_checkpoint(TRUNCATE)");
  }
  std::string b = bytesOf(file);
  for (std::size_t i = 0; i < 4096; ++i)
    b[i] = 0;  // page 1, the schema and the file's header, gone
  writeBytes(file, b);
  const auto found = plat::storefile::pages::read(b, "", kShapes);
  EXPECT_EQ(byKey(found, "progress"),
            (std::map<std::string, std::string>{{"VeskScenes", "Vesk3"}, {"marropass", "1"}}));
  EXPECT_TRUE(found.tables.at("progress").whole) << "one page, every cell read";
  ASSERT_EQ(found.tables.at("kept").rows.size(), 1u);
  EXPECT_EQ(found.tables.at("kept").rows[0].at(2).bytes, "1");
}

TEST(StorePages, ALongValueIsReadAcrossItsOverflowPagesOrNotAtAll) {
  TempDir dir;
  const std::string file = (dir.path / "s.db").string();
  std::string letter;  // no piece of it twice
  for (int i = 0; letter.size() < 20000; ++i)
    letter += std::to_string(i) + ",";
  {
    Db d(file);
    d.exec(
        "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
        "INSERT INTO progress VALUES('letter', '" +
        letter + "'), ('image', 2); PRAGMA wal_checkpoint(TRUNCATE)");
  }
  const auto whole = readFile(file);
  EXPECT_EQ(byKey(whole, "progress").at("letter"), letter);
  // A page of the chain pointing back at itself: the row is dropped, not made up.
  std::string b = bytesOf(file);
  const std::size_t page = b.find(letter.substr(5000, 40)) / 4096;
  ASSERT_GT(page, 1u);
  b[page * 4096] = 0;
  b[page * 4096 + 1] = 0;
  b[page * 4096 + 2] = 0;
  b[page * 4096 + 3] = static_cast<char>(page + 1);
  const auto looped = plat::storefile::pages::read(b, "", kShapes);
  auto rows = byKey(looped, "progress");
  EXPECT_EQ(rows.count("letter"), 0u);
  EXPECT_EQ(rows.at("image"), "2");
}

TEST(StorePages, ATreeThatPointsBackIntoItselfEnds) {
  TempDir dir;
  const std::string file = (dir.path / "s.db").string();
  {
    Db d(file);
    d.exec("CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)");
    d.exec("BEGIN");
    for (int i = 0; i < 600; ++i)
      d.exec("INSERT INTO progress VALUES('note" + std::to_string(i) + "', '" +
             std::string(60, 'n') + "')");
    d.exec("COMMIT; PRAGMA wal_checkpoint(TRUNCATE)");
  }
  std::string b = bytesOf(file);
  const std::size_t root = 1;  // page 2, the table's root: an interior page by now
  ASSERT_EQ(static_cast<unsigned char>(b[root * 4096]), 0x05);
  // Its right-most child: itself.
  b[root * 4096 + 8] = 0;
  b[root * 4096 + 9] = 0;
  b[root * 4096 + 10] = 0;
  b[root * 4096 + 11] = 2;
  const auto found = plat::storefile::pages::read(b, "", kShapes);
  EXPECT_FALSE(found.tables.at("progress").whole);
  EXPECT_GT(found.tables.at("progress").rows.size(), 300u);
  EXPECT_LE(found.tables.at("progress").rows.size(), 600u);
}

}  // namespace
