// The progress store under attack, on each backend: every way a store file can be unusable, each
// checked for the same three things. Nothing is renamed unless its backend finds it damaged, no
// row that could be read is lost (the file reopens with it once the fault is gone, or the new
// store holds it), and the player is told, on screen and in the trace, without paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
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

using testing_support::FaultVfs;
using testing_support::Game;
using testing_support::kKeyFileBackend;
using testing_support::kSqliteBackend;
using testing_support::StoreBackend;
using Values = std::map<std::string, plat::Store::Value, std::less<>>;
namespace notice = plat::notice;

using testing_support::bytesOf;
using testing_support::TempDir;
using testing_support::writeBytes;

// The raw helpers go to SQLite directly, past the store under test, to arrange damage and to check
// results independently. The caller closes the connection.
sqlite3* rawOpen(const std::string& file, int flags = SQLITE_OPEN_READWRITE) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot open " + file);
  return db;
}
// Creates the file when there is none, which the case of the foreign progress table relies on. The
// message is copied and the connection closed before throwing, so a failed statement leaves no
// lock on the file.
void rawExec(const std::string& file, const std::string& sql) {
  sqlite3* db = rawOpen(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  std::string why = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error(sql + ": " + why);
}
// The first column of the first row. A failed statement, no row and a NULL all come back as an
// empty string.
std::string rawText(const std::string& file, const std::string& sql) {
  sqlite3* db = rawOpen(file, SQLITE_OPEN_READONLY);
  sqlite3_stmt* st = nullptr;
  std::string v;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
    v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return v;
}
// Returns -1 when the statement fails or gives no row. The search for a leaf page uses this to
// notice that dbstat is not available.
int rawInt(const std::string& file, const std::string& sql) {
  sqlite3* db = rawOpen(file, SQLITE_OPEN_READONLY);
  sqlite3_stmt* st = nullptr;
  int v = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    v = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return v;
}

// Every progress row a plain scan of the table can read, from both ends (what salvage promises).
Values readableRows(const std::string& file) {
  Values out;
  sqlite3* db = rawOpen(file, SQLITE_OPEN_READONLY);
  // NOT INDEXED keeps a damaged key index out of the reading. A scan ends at the first page it
  // cannot read, so the second one comes from the far end and collects the rows behind the damage.
  for (const char* sql : {"SELECT key, value FROM progress NOT INDEXED",
                          "SELECT key, value FROM progress NOT INDEXED ORDER BY rowid DESC"}) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) continue;
    while (sqlite3_step(st) == SQLITE_ROW) {
      if (sqlite3_column_type(st, 0) != SQLITE_TEXT) continue;
      std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                      static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
      // A key without a known kind passes both tests below and is taken with whichever type it
      // has. A known key counts only when the row's type fits it.
      auto kind = shell::keyKind(key);
      if (sqlite3_column_type(st, 1) == SQLITE_INTEGER && kind != plat::Store::Kind::String) {
        // emplace keeps the first value found, so rows met by both scans are counted once.
        out.emplace(key, sqlite3_column_int(st, 1));
      } else if (sqlite3_column_type(st, 1) == SQLITE_TEXT && kind != plat::Store::Kind::Int) {
        out.emplace(key, std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                     static_cast<std::size_t>(sqlite3_column_bytes(st, 1))));
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// A store as the game leaves it, closed: its rows.
Values makeStore(const StoreBackend& b, const std::string& file, int notes = 0) {
  std::vector<std::string> m;
  auto s = b.open(file, m);
  s->setInt("Marro0", 1);
  s->setInt("Marro1", 1);
  s->setInt("marropass", 1);
  s->setString("VeskScenes", "Vesk2");
  {
    // The three writes are grouped in one batch, which ends with this block, before the values are
    // read back.
    plat::Store::Batch slot(*s);
    s->setString("Scenes", "Marro1");
    s->setInt("image", 3);
    s->setInt("text", 2);
  }
  // Rows of another table of the same file, as the reader keeps (salvage copies them too).
  for (int i = 0; i < notes; ++i)
    s->setString("note" + std::to_string(1000 + i),
                 std::string(60, static_cast<char>('a' + i % 26)));
  // A new store has nothing to report, so a message here means the setup itself went wrong, not
  // the case being tested.
  if (!m.empty()) throw std::runtime_error(m.front());
  Values v = s->values();
  // The game's own run writes this key (the main test expects "0" afterwards), so it cannot be
  // compared as a row to be kept.
  v.erase("donttouch");
  return v;
}

// The page size and the root page of a b-tree of the store.
std::pair<int, int> pageOf(const std::string& file, const std::string& what) {
  return {rawInt(file, "PRAGMA page_size"),
          rawInt(file, "SELECT rootpage FROM sqlite_schema WHERE " + what)};
}
// Overwrites the bytes from `from` up to but not including `to`, counted within the page. SQLite
// numbers pages from 1, so page 3 of 4096 bytes starts at byte 8192. The pattern is the same on
// each run, and the loop stops at the end of the file rather than growing it.
void overwritePage(const std::string& file, int page, std::size_t from, std::size_t to) {
  const int size = rawInt(file, "PRAGMA page_size");
  std::string b = bytesOf(file);
  const std::size_t begin = static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(size);
  for (std::size_t i = begin + from; i < begin + to && i < b.size(); ++i)
    b[i] = static_cast<char>(0xA5 ^ (i * 31));
  writeBytes(file, b);
}
// Also used for the version digit of the key-value file, not just for SQLite's header.
void setHeaderByte(const std::string& file, std::size_t at, char v) {
  std::string b = bytesOf(file);
  b[at] = v;
  writeBytes(file, b);
}

// The key-value file's entries, changed and written back whole (valid lines, a valid end line).
void rewriteEntries(const std::string& file,
                    const std::function<void(std::vector<plat::keyfile::Entry>&)>& change) {
  auto entries = plat::keyfile::parse(bytesOf(file)).entries;
  change(entries);
  writeBytes(file, plat::keyfile::encode(entries));
}
// Replaces the first integer or string entry of that key, changing its kind if need be, and
// appends one when the key is missing. Values are not checked, which lets a case write "2.5" as an
// integer.
void setEntry(std::vector<plat::keyfile::Entry>& entries, const std::string& kind,
              const std::string& key, const std::string& value) {
  for (auto& e : entries)
    if ((e.kind == "i" || e.kind == "s") && e.fields[0] == key) {
      e = {kind, {key, value}, ""};
      return;
    }
  entries.push_back({kind, {key, value}, ""});
}
// The progress entries of a key-value file that a reader can take from it, whole or not.
Values readableEntries(const std::string& file) {
  Values out;
  for (const auto& e : plat::keyfile::parse(bytesOf(file)).entries) {
    if (e.fields.size() != 2) continue;
    auto kind = shell::keyKind(e.fields[0]);
    if (e.kind == "i" && kind != plat::Store::Kind::String) {
      out.emplace(e.fields[0], std::stoi(e.fields[1]));
    } else if (e.kind == "s" && kind != plat::Store::Kind::Int) {
      out.emplace(e.fields[0], e.fields[1]);
    }
  }
  return out;
}

// What one attack arranges, and what undoing it takes.
struct Arena {
  const StoreBackend* b = nullptr;
  fs::path dir;
  std::string file;
  Values readable;  // the rows that must not be lost
  // The fault lasts as long as this object; the main test resets it to bring the disk back.
  std::unique_ptr<FaultVfs> vfs;
  // A bare handle, which the main test closes. Until then its lock stays on the file.
  sqlite3* holder = nullptr;             // another program's connection
  std::unique_ptr<plat::Store> another;  // another instance of the game
  // Left empty when releasing the members above is enough.
  std::function<void()> undo;
};

// One row of the table: how to bring the fault about, then what the store, the file and the
// player's notice must look like. The fields are set by position, so a new one belongs at the end
// with a default, or the rows below shift.
struct Attack {
  const char* what;
  std::function<void(Arena&)> make;
  // When false, the store is expected to fall back: its path is empty, fellBack() is true and the
  // file's bytes stay as they were.
  bool onFile;            // the store writes to the file (a new one after salvage)
  bool movedAside;        // the damaged file is beside the new one
  std::string_view told;  // the line for the player, empty when there is nothing to tell
  // False where the file cannot be read for now, as with a failing disk. The rows are then checked
  // only after the fault is undone.
  bool readsAll;          // the store reads every readable row now, not only once undone
  // False where the obstacle stays, such as a folder, a pipe or a foreign table at the path.
  bool reopens = true;    // with the fault undone, the path opens cleanly with every row
  const StoreBackend* only = nullptr;  // an attack on one backend's own format
  // The copy of the last good store that the store keeps beside it stays (else the attack tests
  // what the store reads of the file itself).
  bool withCopy = false;
  // Run as root, the test starts itself again as an ordinary user for such a case.
  bool ordinaryUser = false;  // a matter of permissions, which root does not meet
  std::function<void(const Arena&)> after = nullptr;  // more to check once the game has closed
};

// A store the game wrote, its pages in the order they were made: the schema, the progress and its
// key index, the table of kept rows and its index, then the keys saved together.
void makeStorePages(Arena& a) {
  a.readable = makeStore(*a.b, a.file);
  // The cuts to 16, 12 and 8 KB leave four, three and two pages of 4096 bytes, so each needs at
  // least five to remove anything. A failure here only leaves this function; the main test looks
  // for it after make.
  ASSERT_GE(fs::file_size(a.file), 5u * 4096);
}
// XOR with a nonzero value changes the byte whatever it held, which writing a fixed value would
// not ensure.
void flipByte(const std::string& file, std::size_t at) {
  std::string b = bytesOf(file);
  b[at] = static_cast<char>(b[at] ^ 0xA5);
  writeBytes(file, b);
}
// The byte of page 1 that holds the root page of the table of progress (in its schema row).
std::size_t progressRootByte(const std::string& file) {
  const std::string b = bytesOf(file).substr(0, 4096);
  const std::string row = std::string("tableprogressprogress") + '\x02';
  const std::size_t at = b.find(row);
  if (at == std::string::npos) throw std::runtime_error("no schema row of progress");
  return at + row.size() - 1;
}

// Files at the path's folder other than the store's own companions.
std::vector<std::string> strays(const Arena& a) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(a.dir)) {
    std::string n = e.path().filename().string();
    const std::string own = a.b->fileName;
    if (n == own || std::any_of(a.b->companions.begin(), a.b->companions.end(),
                                [&](const std::string& c) { return n == own + c; }))
      continue;
    out.push_back(n);
  }
  return out;
}

// After make, the values are onFile, movedAside, told and readsAll, then optionally reopens, only,
// withCopy, ordinaryUser and after. The first row thus expects a fallback, nothing renamed, the
// notice of a full disk, and the rows still readable.
const Attack kAttacks[] = {
    {"a full disk, the store as the game leaves it",
     [](Arena& a) {
       // The store is written before the fault is switched on, so the file itself is whole.
       a.readable = makeStore(*a.b, a.file);
       a.vfs = std::make_unique<FaultVfs>();
       a.vfs->full = true;
     },
     false, false, notice::kStoreFull, true},
    {"a full disk and no store yet",
     [](Arena& a) {
       // With no file to begin with, this also checks that the failed start leaves no empty store
       // behind.
       a.vfs = std::make_unique<FaultVfs>();
       a.vfs->full = true;
     },
     false, false, notice::kStoreFull, true},
    {"a disk that fails every read and write",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       a.vfs = std::make_unique<FaultVfs>();
       a.vfs->broken = true;
     },
     false, false, notice::kStoreIoError, false},
    {"a read-only file",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       a.vfs = std::make_unique<FaultVfs>();
       a.vfs->readOnly = true;
     },
     false, false, notice::kStoreReadOnly, true},
    {"another program holds the store in exclusive mode",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       a.holder = rawOpen(a.file);
       sqlite3_exec(a.holder, "PRAGMA locking_mode=EXCLUSIVE; SELECT count(*) FROM progress",
                    nullptr, nullptr, nullptr);
     },
     false, false, notice::kStoreBusy, false, true, &kSqliteBackend},
    {"another instance of the game has the store open",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       std::vector<std::string> m;
       a.another = a.b->open(a.file, m);
     },
     false, false, notice::kStoreRunning, true},
    {"a folder with files at the path",
     [](Arena& a) {
       // The file inside lets the main test check that the folder's contents were left alone.
       fs::create_directories(fs::path(a.file) / "inside");
       std::ofstream(fs::path(a.file) / "inside" / "keep.txt") << "kept";
     },
     false, false, notice::kStoreNotAFile, true, false},
    {"a pipe at the path", [](Arena& a) { ASSERT_EQ(mkfifo(a.file.c_str(), 0644), 0); }, false,
     false, notice::kStoreNotAFile, true, false},
    {"a store written by a newer SQLite (write version 3)",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       // Leaving WAL mode first brings the header's two version bytes to 1 and leaves no log
       // beside the file, so the edits below act on the whole database.
       rawExec(a.file, "PRAGMA journal_mode=DELETE");
       // Byte 18 of the header is the write version and byte 19 the read version. With 3 and 1
       // SQLite may read the file but not write it, so the rows are expected at once.
       setHeaderByte(a.file, 18, 3);
       setHeaderByte(a.file, 19, 1);
       a.undo = [f = a.file] { setHeaderByte(f, 18, 1); };
     },
     false, false, notice::kStoreNewer, true, true, &kSqliteBackend},
    {"a store only a newer SQLite can read (read version 3)",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       rawExec(a.file, "PRAGMA journal_mode=DELETE");
       setHeaderByte(a.file, 18, 1);
       // Here the read version is the one too high. SQLite refuses the file altogether, so the
       // rows can be checked only after the undo.
       setHeaderByte(a.file, 19, 3);
       a.undo = [f = a.file] { setHeaderByte(f, 19, 1); };
     },
     false, false, notice::kStoreNewer, false, true, &kSqliteBackend},
    {"a store in a newer version of the key-value format",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       // The version digit follows the magic and one character between them.
       const std::size_t at = plat::keyfile::kMagic.size() + 1;
       setHeaderByte(a.file, at, '2');
       a.undo = [f = a.file, at] { setHeaderByte(f, at, '1'); };
     },
     false, false, notice::kStoreNewer, false, true, &kKeyFileBackend},
    {"rows of the wrong kind: a string, a real, a blob, an integer past 32 bits",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       // These two rows get values that do not fit their kind below, so they are no longer among
       // those to be found.
       a.readable.erase("text");
       a.readable.erase("image");
       if (!a.b->sqlite()) {
         // The same misfits in the key-value form: a string for "donttouch", a fraction and a
         // number past 2147483647 under the integer kind. The blob is tried on SQLite alone.
         rewriteEntries(a.file, [](std::vector<plat::keyfile::Entry>& e) {
           setEntry(e, "s", "donttouch", "locked");
           setEntry(e, "i", "text", "2.5");
           setEntry(e, "i", "image", "9999999999");
         });
         return;
       }
       rawExec(a.file,
               "INSERT INTO progress VALUES('donttouch', 'locked');"
               "UPDATE progress SET value = 2.5 WHERE key = 'text';"
               "UPDATE progress SET value = 9999999999 WHERE key = 'image';"
               "INSERT INTO progress VALUES('picture', x'00ff00');");
     },
     true, false, notice::kStoreRowsSkipped, true},
    {"huge values",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       std::vector<std::string> m;
       auto s = a.b->open(a.file, m);
       // 8 MiB in a known key, then 1 MiB ending in two bytes that are not valid UTF-8. The main
       // test's limit of 20000 bytes on the trace would catch either being echoed.
       s->setString("Scenes", std::string(8 << 20, 'M'));
       s->setString("letter", std::string(1 << 20, 'x') + "\xff\xfe");
       // Taken from the store after the writes, so the large values are themselves among the rows
       // that must come back.
       a.readable = s->values();
       a.readable.erase("donttouch");
     },
     true, false, "", true},
    {"a key index that disagrees with the rows",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       auto [size, root] = pageOf(a.file, "type = 'index' AND tbl_name = 'progress'");
       std::string b = bytesOf(a.file);
       const std::size_t begin =
           static_cast<std::size_t>(root - 1) * static_cast<std::size_t>(size);
       // The search starts at the index's own page, since the table's page holds the same key. The
       // assert makes sure that the match is not in some later page.
       std::size_t at = b.find("image", begin);
       ASSERT_LT(at, begin + static_cast<std::size_t>(size));
       // "image" becomes "imagf" in the index only. The page is still well formed, so the damage
       // shows only when the index is compared with the table.
       b[at + 4] = 'f';
       writeBytes(a.file, b);
     },
     true, true, notice::kStoreSalvagedAll, true, true, &kSqliteBackend},
    {"a damaged index page",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       auto [size, root] = pageOf(a.file, "type = 'index' AND tbl_name = 'progress'");
       // The entire page goes, its b-tree header included. The rows are in the table's pages, so
       // all of them are still expected.
       overwritePage(a.file, root, 0, static_cast<std::size_t>(size));
     },
     true, true, notice::kStoreSalvagedAll, true, true, &kSqliteBackend},
    {"a damaged page of rows",
     [](Arena& a) {
       // The returned rows are not used: some are about to be destroyed, so the list is made from
       // the damaged file further down.
       makeStore(*a.b, a.file, 600);
       auto [size, root] = pageOf(a.file, "type = 'table' AND name = 'progress'");
       // A leaf in the middle of the table (the root is an interior page by now).
       ASSERT_GT(rawInt(a.file, "PRAGMA page_count"), root + 6);
       // The third leaf, so that whole leaves lie on both sides of the damage and both directions
       // of the scan have something to find.
       int leaf = rawInt(a.file,
                         "SELECT pageno FROM dbstat WHERE name = 'progress' AND pagetype = 'leaf' "
                         "ORDER BY pageno LIMIT 1 OFFSET 2");
       // rawInt gives -1 when SQLite was built without dbstat. The assert on the page count keeps
       // this guess within the file.
       if (leaf <= 0) leaf = root + 3;  // without the dbstat table
       overwritePage(a.file, leaf, 0, static_cast<std::size_t>(size));
       a.readable = readableRows(a.file);
       // Of the 607 rows written more than 400 must survive, or the damage hit more than one leaf
       // and the case would prove little.
       ASSERT_GT(a.readable.size(), 400u);
     },
     true, true, notice::kStoreSalvaged, true, true, &kSqliteBackend},
    {"a damaged entry among many",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file, 600);
       std::string b = bytesOf(a.file);
       const std::size_t at = b.find(" note1300 ");
       ASSERT_NE(at, std::string::npos);
       // Offset 5 is the "1" of " note1300 ", and flipping its lowest bit makes the key read
       // note0300. The line then fails its check, so only this entry may be lost.
       b[at + 5] ^= 0x01;
       writeBytes(a.file, b);
       a.readable.erase("note1300");
     },
     true, true, notice::kStoreSalvaged, true, true, &kKeyFileBackend},
    {"not a database at all", [](Arena& a) { writeBytes(a.file, std::string(5000, 'x')); }, true,
     true, notice::kStoreUnreadable, true},
    {"a store cut short",
     [](Arena& a) {
       makeStore(*a.b, a.file, 600);
       // The extra 100 bytes put the cut inside a page or a line rather than neatly between two.
       fs::resize_file(a.file, fs::file_size(a.file) / 2 + 100);
       if (!a.b->sqlite()) {
         a.readable = readableEntries(a.file);
         ASSERT_GT(a.readable.size(), 200u);
         return;
       }
       // What SQLite reads of it once it counts the pages from the size of the file.
       std::string copy = a.file + ".copy";
       fs::copy_file(a.file, copy);
       std::string b = bytesOf(copy);
       // SQLite believes the page count in the header only while the number in bytes 92 to 95
       // equals the change counter. Raising its last byte breaks the match in the copy, so the
       // pages are counted from the shortened file and can be scanned.
       b[95] = static_cast<char>(b[95] + 1);
       writeBytes(copy, b);
       a.readable = readableRows(copy);
       // The copy lies in the store's folder, so it and its companions must go or strays() would
       // count them as files moved aside.
       for (const char* end : {"", "-wal", "-shm"})
         fs::remove(copy + end);
       ASSERT_GT(a.readable.size(), 200u);
     },
     true, true, notice::kStoreSalvaged, true},
    {"the lock that keeps a second instance off cannot be taken (a folder at its path)",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       // A folder cannot be opened as a lock file. The store itself is whole, so its rows are
       // read, but without the lock it must not write to the file.
       fs::remove(a.file + "-lock");
       fs::create_directory(a.file + "-lock");
       a.undo = [f = a.file] { fs::remove(f + "-lock"); };
     },
     false, false, notice::kStoreLockUnusable, true},
    {"a store of a newer game (its layout version 99)",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       // The rows can still be read, but the file must stay byte for byte as the newer game left
       // it. The undo sets the version to 1, the one an upgraded store is checked for in the next
       // case.
       rawExec(a.file, "PRAGMA user_version=99");
       a.undo = [f = a.file] { rawExec(f, "PRAGMA user_version=1"); };
     },
     false, false, notice::kStoreNewer, true, true, &kSqliteBackend},
    {"a store of an older game (no layout version): upgraded",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       // SQLite's default for a file whose version was never set. The upgrade happens on the same
       // file, without a notice, and the last check sees the new number.
       rawExec(a.file, "PRAGMA user_version=0");
     },
     true, false, "", true, true, &kSqliteBackend, false, false,
     [](const Arena& a) { EXPECT_EQ(rawInt(a.file, "PRAGMA user_version"), 1); }},
    {"a table of kept rows with other columns",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       // The name is right but the columns are not. The game needs a usable table under this name,
       // so the check afterwards looks for the old one under another name instead of expecting it
       // gone.
       rawExec(a.file,
               "DROP TABLE kept; CREATE TABLE kept(a, b, c); INSERT INTO kept VALUES(1, 2, 3)");
     },
     true, false, notice::kStoreRowsSkipped, true, true, &kSqliteBackend, false, false,
     [](const Arena& a) {
       EXPECT_EQ(
           rawInt(a.file, "SELECT count(*) FROM sqlite_schema WHERE name LIKE 'kept_set_apart%'"),
           1)
           << "the table of other columns is kept";
     }},
    {"SQLite's -wal and -shm left read-only by a run on the store while it was read-only",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       // SQLite gives the -wal and -shm files the permissions of the database. Opening the store
       // while it is read-only therefore leaves companions that stay read-only after the database
       // is writable again.
       ASSERT_EQ(chmod(a.file.c_str(), 0444), 0);
       {
         // The block closes this store before the permissions are put back, so the main test opens
         // the file with no other user on it.
         std::vector<std::string> m;
         auto s = a.b->open(a.file, m);
         ASSERT_TRUE(s->fellBack());
       }
       ASSERT_EQ(chmod(a.file.c_str(), 0644), 0);
       struct stat st {};
       ASSERT_EQ(stat((a.file + "-shm").c_str(), &st), 0) << "the run left no -shm";
       // Checks that the case was really set up: no write bit is left on -shm. Root ignores such
       // bits, which is why this row asks for an ordinary user.
       ASSERT_EQ(st.st_mode & 0222, 0u);
     },
     true, false, "", true, true, &kSqliteBackend, false, true},
    {"a store cut to 16 KB (the index of the kept rows and what follows lost)",
     [](Arena& a) {
       makeStorePages(a);
       // Pages 1 to 4 remain. The progress is on page 2, so here and in the two shorter cuts each
       // of its rows is still expected.
       fs::resize_file(a.file, 16 * 1024);
     },
     true, true, notice::kStoreSalvagedAll, true, true, &kSqliteBackend},
    {"a store cut to 12 KB (the table of kept rows and its index lost)",
     [](Arena& a) {
       makeStorePages(a);
       fs::resize_file(a.file, 12 * 1024);
     },
     true, true, notice::kStoreSalvagedAll, true, true, &kSqliteBackend},
    {"a store cut to 8 KB (all but the schema and the table of progress lost)",
     [](Arena& a) {
       makeStorePages(a);
       fs::resize_file(a.file, 8 * 1024);
     },
     true, true, notice::kStoreSalvagedAll, true, true, &kSqliteBackend},
    {"page 1's b-tree header: its type (byte 100)",
     [](Arena& a) {
       makeStorePages(a);
       // Page 1 starts with the 100-byte database header, so its b-tree header begins at byte 100,
       // with the page type. Without it SQLite cannot read the schema, and the tables have to be
       // found another way.
       flipByte(a.file, 100);
     },
     true, true, notice::kStoreSalvagedAll, true, true, &kSqliteBackend},
    {"page 1's b-tree header: its cell count (byte 103)",
     [](Arena& a) {
       makeStorePages(a);
       // The high byte of a two-byte count. For a handful of schema rows it is 0, and flipped to
       // 0xA5 it adds 42240 cells that the page does not have.
       flipByte(a.file, 103);
     },
     true, true, notice::kStoreSalvagedAll, true, true, &kSqliteBackend},
    {"page 1's cell pointers (byte 110)",
     [](Arena& a) {
       makeStorePages(a);
       // The pointers follow the eight-byte header of a leaf page, from byte 108 on. Byte 110 is
       // the high byte of the second one, so one schema row is looked for in the wrong place.
       flipByte(a.file, 110);
     },
     true, true, notice::kStoreSalvagedAll, true, true, &kSqliteBackend},
    {"page 1's schema row of the table of progress: its root page",
     [](Arena& a) {
       makeStorePages(a);
       flipByte(a.file, progressRootByte(a.file));
     },
     true, true, notice::kStoreSalvagedAll, true, true, &kSqliteBackend},
    {"a store damaged past reading, beside the copy of its last save",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       ASSERT_TRUE(fs::exists(a.file + "-backup")) << "no copy was kept";
       // Nothing of the file can be read any more, so the rows can only come from the copy beside
       // it. This row sets withCopy, or the main test would delete that copy first.
       writeBytes(a.file, std::string(5000, 'x'));
     },
     true, true, notice::kStoreRestored, true, true, nullptr, true},
    {"a key-value file with CR LF line breaks",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       std::string b = bytesOf(a.file), crlf;
       // Only the line ends change. The file must be accepted as it is, without a notice and
       // without being moved aside.
       for (char c : b)
         crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
       writeBytes(a.file, crlf);
     },
     true, false, "", true, true, &kKeyFileBackend},
    {"a key-value file with a key written twice",
     [](Arena& a) {
       a.readable = makeStore(*a.b, a.file);
       // Neither value can be preferred over the other, so "image" is expected to be dropped and
       // not to be read as 3 or 9.
       a.readable.erase("image");
       rewriteEntries(a.file, [](std::vector<plat::keyfile::Entry>& e) {
         e.push_back({"i", {"image", "9"}, ""});
       });
     },
     true, true, notice::kStoreSalvaged, true, true, &kKeyFileBackend, false, false,
     [](const Arena& a) { EXPECT_EQ(a.b->peek(a.file, "image"), "-"); }},
    {"a table of progress with other columns",
     [](Arena& a) {
       // rawExec makes the file, so it never held the game's progress. There are no rows to
       // compare, and nothing undoes the foreign table.
       rawExec(a.file, "CREATE TABLE progress(a, b, c); INSERT INTO progress VALUES(1, 2, 3)");
     },
     false, false, notice::kStoreForeign, true, false, &kSqliteBackend},
};

class StoreFaults : public testing::TestWithParam<const StoreBackend*> {
 protected:
  const StoreBackend& backend() const { return *GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(, StoreFaults, testing_support::bothStoreBackends(),
                         testing_support::storeBackendName);

TEST_P(StoreFaults, NothingRenamedUnlessDamagedNoReadableRowLostThePlayerTold) {
  // One attack only, in a run of this test again as an ordinary user.
  const char* only = std::getenv("ONEMORE_STORE_FAULT");
  for (const Attack& attack : kAttacks) {
    // The backends are single objects, so comparing addresses is enough to pass over an attack on
    // the other one's format.
    if (attack.only && attack.only != &backend()) continue;
    if (only && attack.what != std::string_view(only)) continue;
    SCOPED_TRACE(attack.what);
    // The parent process searches the child's output for this line. Without it, a filter that
    // matched nothing would pass as a success.
    if (only) std::printf("attacked: %s\n", attack.what);
    if (attack.ordinaryUser && geteuid() == 0) {
      const auto* test = testing::UnitTest::GetInstance()->current_test_info();
      std::string out;
      EXPECT_TRUE(testing_support::rerunAsOrdinaryUser(
          std::string(test->test_suite_name()) + "." + test->name(), "ONEMORE_STORE_FAULT",
          attack.what, out))
          << out;
      EXPECT_NE(out.find(std::string("attacked: ") + attack.what), std::string::npos) << out;
      // The child has already run all the checks for this attack, so the parent goes on to the
      // next.
      continue;
    }
    // Declared before the arena, so the connections in it are closed before the folder is removed.
    TempDir dir;
    Arena a;
    a.b = &backend();
    a.dir = dir.path;
    a.file = (dir.path / backend().fileName).string();
    attack.make(a);
    // An ASSERT inside make only returns from make, so a failed setup has to be noticed here.
    if (HasFatalFailure()) return;
    if (!attack.withCopy) fs::remove(a.file + "-backup");
    // symlink_status looks at the path itself and opens nothing. The bytes are read only from a
    // regular file, because reading a pipe without a writer would block.
    const bool existed = fs::exists(fs::symlink_status(a.file));
    const std::string before = fs::is_regular_file(a.file) ? bytesOf(a.file) : "";

    {
      std::vector<std::string> messages;
      auto store = backend().open(a.file, messages);
      ASSERT_TRUE(store);
      EXPECT_EQ(!store->path().empty(), attack.onFile);
      EXPECT_EQ(store->fellBack(), !attack.onFile);
      if (attack.readsAll) {
        for (const auto& [k, v] : a.readable)
          EXPECT_TRUE(store->has(k) && store->values().at(k) == v) << "lost " << k;
      }
      // Whatever the file held, the game may only see values that fit the kind of their key. Index
      // 0 of the variant is the integer.
      for (const auto& [k, v] : store->values()) {
        auto kind = shell::keyKind(k);
        EXPECT_TRUE(!kind || (*kind == plat::Store::Kind::Int) == (v.index() == 0)) << k;
      }

      // The game runs on it, and tells the player.
      Game g;
      // The game takes ownership, so the store is closed together with g at the end of this block.
      // The checks of the file after it depend on that.
      g.useStore(std::move(store));
      ASSERT_TRUE(g.start());
      g.until(0.5);
      const auto& notices = g.rt().notices();
      if (attack.told.empty()) {
        EXPECT_TRUE(notices.empty()) << notices.front().key;
        EXPECT_TRUE(g.errors().empty()) << g.errors().front();
      } else {
        ASSERT_FALSE(notices.empty());
        EXPECT_EQ(notices.front().key, attack.told);
        EXPECT_FALSE(g.errors().empty());
      }
      // The two audiences differ: the trace must not show the folder, while each message in the
      // log must name it so that the file can be found.
      for (const std::string& e : g.errors())
        EXPECT_EQ(e.find(dir.path.string()), std::string::npos) << "a path in the trace: " << e;
      for (const std::string& line : messages)
        EXPECT_NE(line.find(dir.path.string()), std::string::npos)
            << "no path in the log: " << line;
      EXPECT_LE(g.traceText().size(), 20000u) << "the trace echoes something whole";
      // The start menu's writes go somewhere; a store on its file takes them, and the rows the
      // game keeps beside them.
      g.store().put("record", "deaths", "1");
      // Holds for a store that fell back too: its writes count as taken even though they do not
      // reach the file.
      EXPECT_EQ(g.store().unwritten(), 0u);
      if (attack.onFile) {
        EXPECT_EQ(backend().peek(a.file, "donttouch"), "0");
      }
    }
    // Read after the game has closed, so it shows that the row reached the file and not merely the
    // running store.
    if (attack.onFile) {
      EXPECT_EQ(backend().peekRow(a.file, "record", "deaths"), "1") << "a kept row was lost";
    }
    if (attack.after) attack.after(a);

    // Renamed only when damaged, and then kept byte for byte.
    std::vector<std::string> aside = strays(a);
    if (attack.movedAside) {
      ASSERT_EQ(aside.size(), 1u) << aside[0] << " " << aside.back();
      // rfind with position 0 tests for a prefix. The rest of the name after "damaged-" is left
      // open.
      EXPECT_EQ(aside[0].rfind(backend().fileName + std::string(".damaged-"), 0), 0u) << aside[0];
      EXPECT_EQ(bytesOf(dir.path / aside[0]), before);
    } else {
      EXPECT_TRUE(aside.empty()) << aside.front();
      // A store that fell back must not have touched the file at all, even though the game ran and
      // saved meanwhile.
      if (!attack.onFile && !before.empty()) {
        EXPECT_EQ(bytesOf(a.file), before) << "the file changed";
      }
      if (!existed) {
        EXPECT_FALSE(fs::exists(a.file)) << "an empty store was left behind";
      }
    }
    if (attack.what == std::string("a folder with files at the path")) {
      EXPECT_EQ(bytesOf(fs::path(a.file) / "inside" / "keep.txt"), "kept");
    }

    // The other instance was not disturbed.
    if (a.another) {
      // It still holds its store open and must be able to write to it after the second game has
      // come and gone.
      a.another->setInt("Vesk0", 1);
      EXPECT_EQ(backend().peek(a.file, "Vesk0"), "1");
    }

    // With the fault gone, nothing readable is lost.
    a.another.reset();
    if (a.holder) sqlite3_close(a.holder);
    a.vfs.reset();
    if (a.undo) a.undo();
    if (!attack.reopens) continue;
    std::vector<std::string> again;
    auto reopened = backend().open(a.file, again);
    // A message now would mean that the first run left something behind that needs repair or a
    // notice.
    EXPECT_TRUE(again.empty()) << again.front();
    EXPECT_FALSE(reopened->path().empty());
    for (const auto& [k, v] : a.readable)
      EXPECT_TRUE(reopened->has(k) && reopened->values().at(k) == v) << "lost " << k;
  }
}

// Rows of the wrong kind are kept apart (SQLite: in a table of their own; the key-value file:
// in entries of their own), not thrown away.
TEST_P(StoreFaults, RowsOfTheWrongKindAreSetApartNotLost) {
  TempDir dir;
  const std::string file = (dir.path / backend().fileName).string();
  makeStore(backend(), file);
  if (backend().sqlite()) {
    rawExec(file,
            "UPDATE progress SET value = 'nine' WHERE key = 'image';"
            "INSERT INTO progress VALUES('odd', 1.25)");
  } else {
    rewriteEntries(file, [](std::vector<plat::keyfile::Entry>& e) {
      setEntry(e, "s", "image", "nine");
      // An entry marked as an integer whose text is not one, matching the real number 1.25 in
      // SQLite's table.
      setEntry(e, "i", "odd", "1.25");
    });
  }
  std::vector<std::string> m;
  {
    auto s = backend().open(file, m);
    // Two rows are set apart but a single message covers both.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NE(m[0].find("\"image\" (a string where an integer belongs)"), std::string::npos)
        << m[0];
    EXPECT_FALSE(s->has("image"));
    EXPECT_EQ(s->getString("Scenes"), "Marro1");
  }
  if (backend().sqlite()) {
    // Both "image" and "odd", with their values as they were written.
    EXPECT_EQ(rawInt(file, "SELECT count(*) FROM progress_skipped"), 2);
    EXPECT_EQ(rawInt(file,
                     "SELECT count(*) FROM progress_skipped WHERE key = 'image' AND "
                     "value = 'nine'"),
              1);
  } else {
    int apart = 0, image = 0;
    for (const auto& e : plat::keyfile::parse(bytesOf(file)).entries)
      if (e.kind == "x") {
        ++apart;
        // An entry set apart has the kind "x" and holds the key, the kind it had before and its
        // value, so "image" reads as image, s, nine.
        image += e.fields[0] == "image" && e.fields[1] == "s" && e.fields[2] == "nine";
      }
    EXPECT_EQ(apart, 2);
    EXPECT_EQ(image, 1);
  }
  m.clear();
  // The rows were moved out of the progress by the first opening, so the second one finds nothing
  // to report.
  backend().open(file, m);
  EXPECT_TRUE(m.empty()) << m.front();
}

// A damaged store keeps the rows of the other tables of its file too (the reader's own data).
TEST_P(StoreFaults, SalvageCopiesEveryTable) {
  TempDir dir;
  const std::string file = (dir.path / backend().fileName).string();
  makeStore(backend(), file);
  if (backend().sqlite()) {
    rawExec(file,
            "PRAGMA journal_mode=DELETE;"
            "CREATE TABLE settings(name TEXT PRIMARY KEY, value);"
            "INSERT INTO settings VALUES('volume', 0.5), ('textsize', 2)");
    auto [size, root] = pageOf(file, "type = 'index' AND tbl_name = 'progress'");
    // Only the index of the progress is destroyed. The settings are untouched, yet they must
    // survive the move to a new file.
    overwritePage(file, root, 0, static_cast<std::size_t>(size));
  } else {
    {
      std::vector<std::string> m;
      auto s = backend().open(file, m);
      s->put("settings", "volume", "0.5");
      s->put("settings", "textsize", "2");
    }
    std::string b = bytesOf(file);
    const std::size_t at = b.find(" marropass ");
    ASSERT_NE(at, std::string::npos);
    // Offset 3 is the first "r" of " marropass ", so the key now reads maXropass.
    b[at + 3] = 'X';  // that entry's line no longer matches its check
    writeBytes(file, b);
  }
  fs::remove(file + "-backup");  // what the damaged file itself gives back
  std::vector<std::string> m;
  {
    auto s = backend().open(file, m);
    EXPECT_EQ(s->getString("Scenes"), "Marro1");
    if (!backend().sqlite()) {
      EXPECT_EQ(s->table("settings").size(), 2u);
    }
  }
  ASSERT_EQ(m.size(), 1u);
  EXPECT_NE(m[0].find("moved it to " + file + ".damaged-"), std::string::npos) << m[0];
  if (backend().sqlite()) {
    EXPECT_EQ(rawInt(file, "SELECT count(*) FROM settings"), 2);
    // The new file must be whole in SQLite's own view, its rebuilt index included, and not just
    // hold the rows.
    EXPECT_EQ(rawText(file, "PRAGMA integrity_check"), "ok");
  } else {
    EXPECT_TRUE(backend().whole(file));
    // The damaged entry is dropped under its old key, since its line can no longer be relied on;
    // "-" stands for a key that is not there.
    EXPECT_EQ(backend().peek(file, "marropass"), "-");
    m.clear();
    // Opened once more to show that the other table was written to the new file and was not only
    // in the memory of the store that did the salvage.
    EXPECT_EQ(backend().open(file, m)->table("settings").at("textsize"), "2");
  }
}

}  // namespace
