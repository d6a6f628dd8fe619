#include "platform/store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <sys/file.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "platform/notice_texts.hpp"
#include "platform/trace.hpp"
#include "platform/web/files.hpp"

namespace plat {
namespace fs = std::filesystem;

namespace {

constexpr int kOpenWaitMs = 500;  // a start may wait a little for a file another program holds
constexpr int kPlayWaitMs = 50;   // during play a write never holds a frame longer
constexpr int kFirstBackoff = 60, kLongestBackoff = 1800;  // frames between attempts
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

std::string sqliteMessage(sqlite3* db, int rc) {
  std::string m = sqlite3_errstr(rc);
  if (db) {
    const char* detail = sqlite3_errmsg(db);
    if (detail && m != detail) m += std::string(": ") + detail;
  }
  return m;
}

bool isDamage(int rc) {
  return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}
bool isBusy(int rc) {
  return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

// SQLite's code, told by the system's error where SQLite says less: a full disk met while making
// the shared-memory file is an I/O error to SQLite.
int codeOf(sqlite3* db, int rc) {
  const int e = db ? sqlite3_system_errno(db) : 0;
  if ((rc & 0xff) == SQLITE_IOERR && (e == ENOSPC || e == EDQUOT)) return SQLITE_FULL;
  return rc;
}

struct Stmt {
  sqlite3_stmt* s = nullptr;
  ~Stmt() { sqlite3_finalize(s); }
};

// Runs SQL; SQLite's result code, with its words in `err` when it fails.
int run(sqlite3* db, const std::string& sql, std::string& err) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    err = sqlite3_errstr(rc);
    if (msg && err != msg) err += std::string(": ") + msg;
  }
  sqlite3_free(msg);
  return rc;
}

// The first column of the first row of a query.
int firstText(sqlite3* db, const char* sql, std::string& out, std::string& err) {
  Stmt st;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(st.s);
  if (rc == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st.s, 0);
    out = t ? reinterpret_cast<const char*>(t) : "";
    return SQLITE_OK;
  }
  if (rc == SQLITE_DONE) rc = SQLITE_ERROR;
  err = sqliteMessage(db, rc);
  return rc;
}

std::string stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

std::string ident(std::string_view name) {
  std::string out = "\"";
  for (char c : name)
    out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Whether an SQLite header says the file needs a newer SQLite to be read or written (the file
// format's read and write versions, bytes 18 and 19).
bool newerFormat(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  char h[100];
  if (!in.read(h, sizeof h)) return false;
  if (std::memcmp(h, "SQLite format 3", 16) != 0) return false;
  return static_cast<unsigned char>(h[18]) > 2 || static_cast<unsigned char>(h[19]) > 2;
}

const char* kindOfFile(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not a regular file";
}

struct Reason {
  std::string_view text;  // for the player
  const char* words;      // for the message
};

Reason openReason(int rc) {
  switch (rc & 0xff) {
    case SQLITE_FULL:
      return {notice::kStoreFull, "the disk is full"};
    case SQLITE_IOERR:
      return {notice::kStoreIoError, "an I/O error"};
    case SQLITE_NOMEM:
      return {notice::kStoreIoError, "out of memory"};
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return {notice::kStoreReadOnly, "the file cannot be written"};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return {notice::kStoreBusy, "another program holds it locked"};
    default:
      return {notice::kStoreCannotOpen, "it cannot be opened"};
  }
}

Reason writeReason(int rc) {
  switch (rc & 0xff) {
    case SQLITE_FULL:
      return {notice::kWriteFull, "the disk is full"};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return {notice::kWriteBusy, "another program holds it locked"};
    case SQLITE_IOERR:
      return {notice::kWriteFailed, "an I/O error"};
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return {notice::kWriteFailed, "the file cannot be written"};
    default:
      return {notice::kWriteFailed, "SQLite refused it"};
  }
}

std::string keyList(const std::vector<std::string>& keys) {
  std::string out;
  for (std::size_t i = 0; i < keys.size() && i < 5; ++i)
    out += (i ? ", " : "") + quote(keys[i], 40);
  if (keys.size() > 5) out += " and " + std::to_string(keys.size() - 5) + " more";
  return out;
}

// The value of a progress row as the game may read it; nothing, with the reason, for a row the
// game cannot use (a key that is not text, a value of the wrong kind or out of range).
std::optional<Store::Value> rowValue(sqlite3_stmt* st, const Store::KindOf& kinds, std::string& key,
                                     std::string& why) {
  if (sqlite3_column_type(st, 1) != SQLITE_TEXT) {
    key = "(row " + std::to_string(sqlite3_column_int64(st, 0)) + ")";
    why = "its key is not text";
    return std::nullopt;
  }
  const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
  key.assign(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
  std::optional<Store::Kind> want;
  if (kinds) want = kinds(key);
  switch (sqlite3_column_type(st, 2)) {
    case SQLITE_INTEGER: {
      sqlite3_int64 v = sqlite3_column_int64(st, 2);
      if (v < std::numeric_limits<std::int32_t>::min() ||
          v > std::numeric_limits<std::int32_t>::max()) {
        why = "the integer " + std::to_string(v) + " is out of range";
        return std::nullopt;
      }
      if (want == Store::Kind::String) {
        why = "an integer where a string belongs";
        return std::nullopt;
      }
      return static_cast<std::int32_t>(v);
    }
    case SQLITE_TEXT: {
      if (want == Store::Kind::Int) {
        why = "a string where an integer belongs";
        return std::nullopt;
      }
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      return std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
    }
    case SQLITE_FLOAT:
      why = "a real number";
      return std::nullopt;
    case SQLITE_BLOB:
      why = "binary data";
      return std::nullopt;
    default:
      why = "no value";
      return std::nullopt;
  }
}

struct BadRow {
  sqlite3_int64 rowid;
  std::string key, why;
};

struct Rows {
  std::map<std::string, Store::Value, std::less<>> values;
  std::vector<BadRow> bad;
  std::size_t read = 0;
  int rc = SQLITE_DONE;  // SQLITE_DONE when every row was read
  bool shaped = true;    // false: the table has not the store's columns
  std::string err;
};

// The progress rows, read by a scan of the table itself: the key index is not trusted. With
// `fromBothEnds`, a scan stopped by a damaged page goes on from the table's other end, so that
// every row that can be read is.
Rows readProgress(sqlite3* db, const Store::KindOf& kinds, bool fromBothEnds) {
  Rows out;
  sqlite3_int64 last = std::numeric_limits<sqlite3_int64>::min();
  auto scan = [&](const char* sql, bool backwards) {
    Stmt st;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr);
    if (rc != SQLITE_OK) {
      out.err = sqliteMessage(db, rc);
      return rc;
    }
    if (backwards) sqlite3_bind_int64(st.s, 1, last);
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
      ++out.read;
      const sqlite3_int64 rowid = sqlite3_column_int64(st.s, 0);
      if (!backwards) last = rowid;
      std::string key, why;
      if (auto v = rowValue(st.s, kinds, key, why)) {
        out.values.emplace(std::move(key), std::move(*v));
      } else {
        out.bad.push_back({rowid, std::move(key), std::move(why)});
      }
    }
    if (rc != SQLITE_DONE) out.err = sqliteMessage(db, rc);
    return rc;
  };
  Stmt probe;
  int rc = sqlite3_prepare_v2(db, "SELECT rowid, key, value FROM progress NOT INDEXED", -1,
                              &probe.s, nullptr);
  if (rc != SQLITE_OK) {
    out.rc = rc;
    out.shaped = (rc & 0xff) != SQLITE_ERROR;
    out.err = sqliteMessage(db, rc);
    return out;
  }
  out.rc = scan("SELECT rowid, key, value FROM progress NOT INDEXED", false);
  if (out.rc != SQLITE_DONE && fromBothEnds)
    scan("SELECT rowid, key, value FROM progress NOT INDEXED WHERE rowid > ?1 ORDER BY rowid DESC",
         true);
  return out;
}

// Every readable row of every table of a damaged file, to be copied into a new one.
struct ValueFree {
  void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};
using Cell = std::unique_ptr<sqlite3_value, ValueFree>;
struct Table {
  std::string name, sql;
  std::vector<std::vector<Cell>> rows;
};
struct Salvage {
  std::vector<Table> tables;
  std::vector<std::string> more;  // indexes, views, triggers
};

void copyRows(sqlite3* db, Table& t) {
  sqlite3_int64 last = std::numeric_limits<sqlite3_int64>::min();
  const std::string q = ident(t.name);
  // A prepared query that read to the end, or the result code that stopped it.
  auto scan = [&](const std::string& sql, bool backwards) {
    Stmt st;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st.s, nullptr);
    if (rc != SQLITE_OK) return rc;
    if (backwards) sqlite3_bind_int64(st.s, 1, last);
    const int n = sqlite3_column_count(st.s);
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
      if (!backwards) last = sqlite3_column_int64(st.s, 0);
      std::vector<Cell> row;
      for (int i = 1; i < n; ++i)
        row.emplace_back(sqlite3_value_dup(sqlite3_column_value(st.s, i)));
      t.rows.push_back(std::move(row));
    }
    return rc;
  };
  int rc = scan("SELECT rowid, * FROM " + q + " NOT INDEXED", false);
  if (rc == SQLITE_DONE) return;
  if (t.rows.empty() && (rc & 0xff) == SQLITE_ERROR) {
    scan("SELECT NULL, * FROM " + q, false);  // a table without rowids
    return;
  }
  scan("SELECT rowid, * FROM " + q + " NOT INDEXED WHERE rowid > ?1 ORDER BY rowid DESC", true);
}

Salvage salvageAll(sqlite3* db) {
  Salvage out;
  Stmt st;
  if (sqlite3_prepare_v2(db,
                         "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL AND "
                         "substr(name, 1, 7) <> 'sqlite_'",
                         -1, &st.s, nullptr) != SQLITE_OK)
    return out;
  while (sqlite3_step(st.s) == SQLITE_ROW) {
    auto text = [&](int i) {
      const unsigned char* t = sqlite3_column_text(st.s, i);
      return std::string(t ? reinterpret_cast<const char*>(t) : "");
    };
    std::string sql = text(2);
    if (text(0) == "table") {
      if (sql.rfind("CREATE VIRTUAL", 0) != 0) out.tables.push_back({text(1), sql, {}});
    } else {
      out.more.push_back(sql);
    }
  }
  for (Table& t : out.tables)
    copyRows(db, t);
  return out;
}

void removeWithCompanions(const std::string& file) {
  std::error_code ec;
  fs::remove(file, ec);
  for (const char* c : kCompanions)
    fs::remove(file + c, ec);
}

void syncFolder(const std::string& file) {
  std::string dir = fs::path(file).parent_path().string();
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes the salvaged rows into a new file; `progressRows` counts the rows of the store's own
// table that went in.
int writeSalvage(const std::string& tmp, const Salvage& sv, std::size_t& progressRows,
                 std::string& err) {
  removeWithCompanions(tmp);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  struct Closer {
    sqlite3*& db;
    ~Closer() { sqlite3_close(db); }
  } closer{db};
  if (rc != SQLITE_OK) {
    err = sqliteMessage(db, rc);
    return rc;
  }
  sqlite3_extended_result_codes(db, 1);
  if ((rc = run(db, "BEGIN", err)) != SQLITE_OK) return rc;
  for (const Table& t : sv.tables) {
    std::string ignored;
    if (run(db, t.sql, ignored) != SQLITE_OK || t.rows.empty()) continue;
    const std::size_t n = t.rows.front().size();
    std::string sql = "INSERT OR IGNORE INTO " + ident(t.name) + " VALUES(";
    for (std::size_t i = 0; i < n; ++i)
      sql += i ? ",?" : "?";
    sql += ")";
    Stmt ins;
    if (n == 0 || sqlite3_prepare_v2(db, sql.c_str(), -1, &ins.s, nullptr) != SQLITE_OK) continue;
    for (const auto& row : t.rows) {
      if (row.size() != n) continue;
      for (std::size_t i = 0; i < n; ++i) {
        const int at = static_cast<int>(i) + 1;
        if (row[i]) {
          sqlite3_bind_value(ins.s, at, row[i].get());
        } else {
          sqlite3_bind_null(ins.s, at);
        }
      }
      rc = sqlite3_step(ins.s);
      sqlite3_reset(ins.s);
      if (rc == SQLITE_DONE) {
        if (t.name == "progress" && sqlite3_changes(db) == 1) ++progressRows;
      } else if ((rc & 0xff) != SQLITE_CONSTRAINT) {
        err = sqliteMessage(db, rc);
        return rc;
      }
    }
  }
  for (const std::string& sql : sv.more) {
    std::string ignored;
    run(db, sql, ignored);
  }
  return run(db, "COMMIT", err);
}

// Copies a database file with the page count of its header marked stale. A file cut short says
// it is longer than it is, and SQLite then reads none of it; told to count its pages from its
// size, it reads every page up to the cut.
bool copyCountingPages(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 100 || b.compare(0, 16, std::string("SQLite format 3\0", 16)) != 0) return false;
  auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[i]));
  };
  std::uint32_t counter = byte(24) << 24 | byte(25) << 16 | byte(26) << 8 | byte(27);
  ++counter;  // "valid for" no longer matches the change counter
  for (int i = 0; i < 4; ++i)
    b[92 + static_cast<std::size_t>(i)] = static_cast<char>(counter >> (24 - 8 * i));
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out.write(b.data(), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

// A free name beside `file` for a damaged copy.
std::string asideName(const std::string& file) {
  const std::string base = file + ".damaged-" + stamp();
  std::string target = base;
  std::error_code ec;
  for (int n = 2; (fs::exists(target, ec) || fs::exists(target + "-wal", ec)) && n < 1000; ++n)
    target = base + "-" + std::to_string(n);
  return target;
}

}  // namespace

std::string Store::Problem::line() const {
  return detail.empty() ? message : message + " (" + detail + ")";
}

// Opening a store file: what is at the path, who else has it, what SQLite finds in it.
struct StoreOpener {
  StoreOpener(Store& store, const std::string& p) : s(store), path(p) {}
  Store& s;
  const std::string& path;
  std::string file;  // the regular file the path names (links followed)
  bool existed = false;
  struct stat where {};
  sqlite3* db = nullptr;
  std::map<std::string, Store::Value, std::less<>> values;  // read so far
  bool salvaged = false;  // the file is a new one, made from a damaged one
  bool created = false;   // this opening made the file

  ~StoreOpener() { closeDb(); }

  void closeDb() {
    if (!db) return;
    // Never a checkpoint on the way out: a file given up on is left as it was.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
    db = nullptr;
  }

  void tell(std::string_view text, std::string message, std::string detail) {
    s.opening_.push_back({std::string(text), std::move(message), std::move(detail), false});
  }

  // Progress in memory for this run, with what could be read; the file left as it is.
  void fallBack(std::string_view text, const std::string& why, const std::string& detail) {
    tell(text,
         "the progress store cannot be used (" + why +
             "); nothing at its path is changed and progress is kept in memory for this run",
         detail);
    closeDb();
    s.values_ = std::move(values);
    s.fellBack_ = true;
    // A file this opening made and could not fill goes again, so that the next start finds
    // nothing rather than an empty store (never one another instance made: it holds the lock).
    std::error_code ec;
    if (created && s.lockFd_ >= 0 && fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0)
      removeWithCompanions(file);
  }
  void fallBackOn(int rc, const std::string& doing, const std::string& err) {
    Reason r = openReason(codeOf(db, rc));
    if (values.empty() && existed && !isBusy(rc)) readAlone();
    fallBack(r.text, r.words, file + ": " + doing + ": " + err);
  }

  // The rows, read without SQLite's shared memory (which a full disk may not allow it to make),
  // under an exclusive lock held for the read only.
  void readAlone() {
    closeDb();
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      std::string ignored;
      plat::run(db, "PRAGMA locking_mode=EXCLUSIVE", ignored);
      values = readProgress(db, s.kinds_, true).values;
    }
    closeDb();
  }

  void run() {
    if (path.empty()) return fallBack(notice::kStoreCannotOpen, "it has no file name", "");
    if (!locate()) return;
    if (anotherInstance()) return readBeside();
    openFile();
  }

  bool locate() {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      file = path;
      if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        fs::path real = fs::canonical(path, ec);
        if (ec || ::stat(real.c_str(), &st) != 0) {
          fallBack(notice::kStoreCannotOpen, "its path is a link to nothing",
                   path + ": " + (ec ? ec.message() : std::strerror(errno)));
          return false;
        }
        file = real.string();
      }
      if (!S_ISREG(st.st_mode)) {
        fallBack(notice::kStoreNotAFile, std::string("its path is ") + kindOfFile(st), path);
        return false;
      }
      existed = true;
      where = st;
      return true;
    }
    if (errno != ENOENT) {
      fallBack(notice::kStoreCannotOpen, "its path cannot be reached",
               path + ": " + std::strerror(errno));
      return false;
    }
    file = path;
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (ec) {
      fallBack(notice::kStoreCannotOpen, "its folder cannot be made",
               parent.string() + ": " + ec.message());
      return false;
    }
    return true;
  }

  // One instance of the game per file: a lock on a file beside it, held while the store is open.
  // True when another instance holds it.
  bool anotherInstance() {
#ifndef __EMSCRIPTEN__
    int fd = ::open((file + "-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;  // a folder we cannot write to: SQLite says what it can do there
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      ::close(fd);
      return held;
    }
    s.lockFd_ = fd;
#endif
    return false;
  }

  // Another instance has the file: read what it holds, write nothing.
  void readBeside() {
    if (existed && sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, kOpenWaitMs);
      values = readProgress(db, s.kinds_, false).values;
    }
    fallBack(notice::kStoreRunning, "another instance of the game has it open", file);
  }

  void openFile() {
    int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (db) sqlite3_extended_result_codes(db, 1);
    if (rc != SQLITE_OK) return fallBackOn(rc, "opening", sqliteMessage(db, rc));
    created = !existed && !salvaged;
    sqlite3_busy_timeout(db, kOpenWaitMs);
    if (!existed && ::stat(file.c_str(), &where) != 0) where = {};

    // The full check: a quick one does not compare the key index with the rows, and a damaged
    // index would send writes to the wrong keys.
    std::string verdict, err;
    rc = firstText(db, "PRAGMA integrity_check", verdict, err);
    if (rc == SQLITE_OK && verdict != "ok")
      return damaged("the integrity check failed: " + quote(verdict, 120));
    if (isDamage(rc)) {
      if (newerFormat(file))
        return fallBack(notice::kStoreNewer, "it needs a newer version of SQLite", file);
      return damaged(err);
    }
    if (rc != SQLITE_OK) return fallBackOn(rc, "checking it", err);

    Rows rows = readProgress(db, s.kinds_, false);
    const bool noTable = !rows.shaped && rows.err.find("no such table") != std::string::npos;
    if (!rows.shaped && !noTable)
      return fallBack(notice::kStoreForeign, "its table of progress has other columns",
                      file + ": " + rows.err);
    if (isDamage(rows.rc)) return damaged(rows.err);
    if (rows.shaped && rows.rc != SQLITE_DONE) return fallBackOn(rows.rc, "reading it", rows.err);
    values = std::move(rows.values);

    if (sqlite3_db_readonly(db, "main") == 1) {
      if (newerFormat(file))
        return fallBack(notice::kStoreNewer, "it was written by a newer version of SQLite", file);
      return fallBack(notice::kStoreReadOnly, "the file cannot be written",
                      file + ": opened read-only");
    }
    std::string mode;
    rc = firstText(db, "PRAGMA journal_mode=WAL", mode, err);
    if (rc != SQLITE_OK) return fallBackOn(rc, "switching to a write-ahead log", err);
    if (mode != "wal")
      s.opening_.push_back(
          {"", "the progress store keeps a " + mode + " journal, not a write-ahead log", file,
           true});
    rc = plat::run(db, "PRAGMA synchronous=NORMAL", err);
    if (rc == SQLITE_OK)
      rc = plat::run(db,
                     "CREATE TABLE IF NOT EXISTS progress("
                     "key TEXT PRIMARY KEY NOT NULL, value NOT NULL)",
                     err);
    if (rc != SQLITE_OK) return fallBackOn(rc, "making its table", err);
    if (!rows.bad.empty()) setApart(rows.bad);

    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* version = nullptr;
    rc = sqlite3_prepare_v2(db,
                            "INSERT INTO progress(key, value) VALUES(?1, ?2) "
                            "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                            -1, &upsert, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &version, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(version)) == SQLITE_ROW) rc = SQLITE_OK;
    if (rc != SQLITE_OK) {
      std::string why = sqliteMessage(db, rc);
      sqlite3_finalize(upsert);
      sqlite3_finalize(version);
      return fallBackOn(rc, "preparing its writes", why);
    }
    s.dataVersion_ = sqlite3_column_int64(version, 0);
    sqlite3_reset(version);
    keptTables();
    sqlite3_busy_timeout(db, kPlayWaitMs);
    s.db_ = db;
    db = nullptr;
    s.upsert_ = upsert;
    s.version_ = version;
    s.values_ = std::move(values);
    s.path_ = path;
  }

  // The game's own tables beside the progress (read marks, settings, the loop record): read if
  // they can be; never a reason to leave the file alone or to set it aside.
  void keptTables() {
    std::string err;
    if (plat::run(db,
                  "CREATE TABLE IF NOT EXISTS kept(tbl TEXT NOT NULL, key TEXT NOT NULL, "
                  "value TEXT NOT NULL, PRIMARY KEY(tbl, key))",
                  err) != SQLITE_OK)
      return;
    Stmt st;
    if (sqlite3_prepare_v2(db, "SELECT tbl, key, value FROM kept", -1, &st.s, nullptr) == SQLITE_OK)
      while (sqlite3_step(st.s) == SQLITE_ROW) {
        auto text = [&](int col) {
          const unsigned char* t = sqlite3_column_text(st.s, col);
          return std::string(t ? reinterpret_cast<const char*>(t) : "");
        };
        s.tables_[text(0)][text(1)] = text(2);
      }
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kept(tbl, key, value) VALUES(?1, ?2, ?3)", -1,
                       &s.putRow_, nullptr);
  }

  // Rows the game cannot use go to a table of their own in the same file: skipped, not lost,
  // and not met again at the next start.
  void setApart(const std::vector<BadRow>& bad) {
    std::string list;
    for (std::size_t i = 0; i < bad.size() && i < 5; ++i)
      list += (i ? ", " : "") + quote(bad[i].key, 40) + " (" + bad[i].why + ")";
    if (bad.size() > 5) list += " and " + std::to_string(bad.size() - 5) + " more";
    std::string err;
    int rc = plat::run(db, "BEGIN IMMEDIATE", err);
    if (rc == SQLITE_OK)
      rc = plat::run(db,
                     "CREATE TABLE IF NOT EXISTS progress_skipped("
                     "key, value, why TEXT NOT NULL, at TEXT NOT NULL)",
                     err);
    Stmt keep, drop;
    if (rc == SQLITE_OK)
      rc = sqlite3_prepare_v2(db,
                              "INSERT INTO progress_skipped "
                              "SELECT key, value, ?1, ?2 FROM progress WHERE rowid = ?3",
                              -1, &keep.s, nullptr);
    if (rc == SQLITE_OK)
      rc = sqlite3_prepare_v2(db, "DELETE FROM progress WHERE rowid = ?1", -1, &drop.s, nullptr);
    const std::string at = stamp();
    for (const BadRow& b : bad) {
      if (rc != SQLITE_OK) break;
      sqlite3_bind_text(keep.s, 1, b.why.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(keep.s, 2, at.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(keep.s, 3, b.rowid);
      sqlite3_bind_int64(drop.s, 1, b.rowid);
      rc = sqlite3_step(keep.s);
      if (rc == SQLITE_DONE) rc = sqlite3_step(drop.s);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
      sqlite3_reset(keep.s);
      sqlite3_reset(drop.s);
    }
    if (rc == SQLITE_OK) rc = plat::run(db, "COMMIT", err);
    if (rc != SQLITE_OK) {
      if (err.empty()) err = sqliteMessage(db, rc);
      std::string ignored;
      if (!sqlite3_get_autocommit(db)) plat::run(db, "ROLLBACK", ignored);
      tell(notice::kStoreRowsSkipped,
           std::to_string(bad.size()) +
               " rows of the progress store cannot be used and were "
               "skipped; they stay in the file: " +
               list,
           file + ": " + err);
      return;
    }
    tell(notice::kStoreRowsSkipped,
         std::to_string(bad.size()) +
             " rows of the progress store cannot be used; they were "
             "set apart in the table progress_skipped and the rest kept: " +
             list,
         file);
  }

  // A file SQLite finds damaged: its readable rows go into a new file, put in its place while
  // nobody else has the damaged one open; the damaged one stays beside it.
  void damaged(const std::string& why) {
    if (salvaged)
      return fallBack(notice::kStoreDamagedKept,
                      "the store made from a damaged one is damaged as well (" + why + ")", file);
    Rows rows = readProgress(db, s.kinds_, true);
    Salvage sv = salvageAll(db);
    closeDb();
    if (rows.rc != SQLITE_DONE) {
      const std::string copy = file + ".salvage-read";
      sqlite3* c = nullptr;
      if (copyCountingPages(file, copy) &&
          sqlite3_open_v2(copy.c_str(), &c, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        Rows more = readProgress(c, s.kinds_, true);
        if (more.read > rows.read) {
          rows = std::move(more);
          sv = salvageAll(c);
        }
      }
      sqlite3_close(c);
      removeWithCompanions(copy);
    }
    values = std::move(rows.values);
    if (!existed && ::stat(file.c_str(), &where) != 0) where = {};

    const std::string tmp = file + ".salvage";
    std::size_t copied = 0;
    std::string err;
    if (int rc = writeSalvage(tmp, sv, copied, err); rc != SQLITE_OK) {
      removeWithCompanions(tmp);
      return fallBack(notice::kStoreDamagedKept,
                      "it is damaged (" + why + ") and its rows could not be copied (" +
                          openReason(rc).words + ")",
                      file + ": " + err);
    }
    std::string aside;
    if (!replace(tmp, aside, err)) {
      removeWithCompanions(tmp);
      return fallBack(notice::kStoreDamagedKept,
                      "it is damaged (" + why + ") and could not be moved aside (" + err + ")",
                      file);
    }
    tell(copied > 0 ? notice::kStoreSalvaged : notice::kStoreUnreadable,
         "the progress store was damaged (" + why + "); " + std::to_string(copied) +
             " readable rows were copied into a new store and the damaged file kept beside it",
         file + " is damaged; moved it to " + aside);
    salvaged = true;
    openFile();
  }

  // Puts `tmp` in the place of the damaged file and the damaged file (with its log) at `aside`,
  // under SQLite's exclusive lock on the damaged file: no connection of any program has it open.
  bool replace(const std::string& tmp, std::string& aside, std::string& err) {
    sqlite3* locker = nullptr;
    struct Closer {
      sqlite3*& db;
      sqlite3_file* f = nullptr;
      ~Closer() {
        if (f && f->pMethods) f->pMethods->xUnlock(f, SQLITE_LOCK_NONE);
        sqlite3_close(db);
      }
    } closer{locker};
    int rc = sqlite3_open_v2(file.c_str(), &locker, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
      rc = sqlite3_file_control(locker, "main", SQLITE_FCNTL_FILE_POINTER, &closer.f);
    if (rc != SQLITE_OK || !closer.f || !closer.f->pMethods) {
      err = "cannot lock it: " + sqliteMessage(locker, rc);
      return false;
    }
    rc = closer.f->pMethods->xLock(closer.f, SQLITE_LOCK_SHARED);
    if (rc == SQLITE_OK) rc = closer.f->pMethods->xLock(closer.f, SQLITE_LOCK_EXCLUSIVE);
    if (rc != SQLITE_OK) {
      err = "another program has it open";
      return false;
    }
    struct stat now {};
    if (::stat(file.c_str(), &now) != 0 || now.st_dev != where.st_dev ||
        now.st_ino != where.st_ino) {
      err = "it was replaced while it was being read";
      return false;
    }
    aside = asideName(file);
    // A second name for the damaged file first, so that at every moment one of the two files
    // lies at the path.
    const bool linked = ::link(file.c_str(), aside.c_str()) == 0;
    std::vector<std::string> moved;
    auto undo = [&] {
      for (const std::string& c : moved)
        std::rename((aside + c).c_str(), (file + c).c_str());
      if (linked) ::unlink(aside.c_str());
    };
    std::error_code ec;
    for (const char* c : kCompanions) {
      if (!fs::exists(file + c, ec)) continue;
      // SQLite's shared memory is made again from the log, and an empty log holds nothing.
      if (std::string_view(c) == "-shm" || fs::file_size(file + c, ec) == 0) {
        fs::remove(file + c, ec);
        continue;
      }
      if (std::rename((file + c).c_str(), (aside + c).c_str()) != 0) {
        err = file + c + ": " + std::strerror(errno);
        undo();
        return false;
      }
      moved.push_back(c);
    }
    if (!linked && std::rename(file.c_str(), aside.c_str()) != 0) {
      err = std::strerror(errno);
      undo();
      return false;
    }
    if (std::rename(tmp.c_str(), file.c_str()) != 0) {
      err = std::strerror(errno);
      if (!linked) std::rename(aside.c_str(), file.c_str());
      undo();
      return false;
    }
    syncFolder(file);
    return true;
  }
};

Store::Store() = default;
Store::~Store() {
  if (db_ && !unwritten_.empty()) {
    waited_ = false;
    flush(false);
  }
  closeDb();
  if (lockFd_ >= 0) ::close(lockFd_);
}

void Store::closeDb() {
  if (upsert_) sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  if (version_) sqlite3_finalize(version_);
  version_ = nullptr;
  if (putRow_) sqlite3_finalize(putRow_);
  putRow_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

std::unique_ptr<Store> Store::memory() {
  return std::make_unique<Store>();
}

std::string Store::defaultPath() {
  std::string base;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = std::string(h) + "/.local/share";
  } else {
    base = ".";
  }
  return base + "/onemore/progress.db";
}

std::unique_ptr<Store> Store::open(const std::string& path, const KindOf& kinds,
                                   std::vector<std::string>& messages) {
  auto store = std::make_unique<Store>();
  store->kinds_ = kinds;
  {
    StoreOpener opener(*store, path);
    opener.run();
  }
  // Whatever happened to the folder (a new file, a damaged one moved aside) is kept in a browser.
  web::filesChanged();
  for (const Problem& p : store->opening_)
    messages.push_back(p.line());
  return store;
}

void Store::report(Problem p) {
  if (sink_) {
    sink_(p);
  } else {
    opening_.push_back(std::move(p));
  }
}

// The values another connection committed since we last looked; our unwritten ones stay.
void Store::reread() {
  Rows rows = readProgress(db_, kinds_, false);
  if (rows.rc != SQLITE_DONE) return;
  for (const std::string& k : unwritten_)
    if (auto it = values_.find(k); it != values_.end()) rows.values[k] = it->second;
  values_ = std::move(rows.values);
  report({"", "the progress store was changed by another program; read it again", path_, true});
}

int Store::checkVersion() {
  sqlite3_reset(version_);
  int rc = sqlite3_step(version_);
  if (rc != SQLITE_ROW) {
    sqlite3_reset(version_);
    return rc;
  }
  const std::int64_t v = sqlite3_column_int64(version_, 0);
  sqlite3_reset(version_);
  if (v != dataVersion_) {
    dataVersion_ = v;
    reread();
  }
  return SQLITE_OK;
}

void Store::refresh() {
  if (!db_ || inBatch_ || waited_) return;
  if (isBusy(checkVersion())) waited_ = true;
}

void Store::put(std::string_view table, std::string_view key, std::string_view value) {
  auto t = tables_.find(table);
  if (t == tables_.end()) t = tables_.emplace(std::string(table), Table{}).first;
  auto row = t->second.find(key);
  if (row != t->second.end() && row->second == value) return;
  t->second[std::string(key)] = std::string(value);
  if (!db_ || !putRow_) return;
  sqlite3_reset(putRow_);
  sqlite3_bind_text(putRow_, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(putRow_, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(putRow_, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(putRow_) == SQLITE_DONE) web::filesChanged();
  sqlite3_reset(putRow_);
}

const Store::Table& Store::table(std::string_view table) const {
  static const Table kNone;
  auto t = tables_.find(table);
  return t == tables_.end() ? kNone : t->second;
}

void Store::setInt(std::string_view key, std::int32_t value) {
  write(key, value);
}
void Store::setString(std::string_view key, std::string_view value) {
  write(key, std::string(value));
}

void Store::markUnwritten(std::string_view key) {
  if (std::find(unwritten_.begin(), unwritten_.end(), key) == unwritten_.end())
    unwritten_.emplace_back(key);
}

void Store::write(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), std::move(value)).first;
  } else {
    it->second = std::move(value);
  }
  if (!db_) {
    notify(it->first, it->second);
    return;
  }
  if (inBatch_) {
    batchWrites_.emplace_back(it->first, it->second);
    int rc = SQLITE_OK;
    if (!batchBroken_ && !upsert(it->first, it->second, rc)) {
      batchBroken_ = true;
      batchRc_ = codeOf(db_, rc);
      batchWhy_ = sqliteMessage(db_, rc);
    }
    return;
  }
  // Always written, even when the value looks unchanged: the file may not have it.
  markUnwritten(it->first);
  flush(true);
}

bool Store::upsert(std::string_view key, const Value& value, int& rc) {
  sqlite3_reset(upsert_);
  sqlite3_bind_text64(upsert_, 1, key.data() ? key.data() : "", key.size(), SQLITE_TRANSIENT,
                      SQLITE_UTF8);
  if (const auto* i = std::get_if<std::int32_t>(&value)) {
    sqlite3_bind_int(upsert_, 2, *i);
  } else {
    const auto& s = std::get<std::string>(value);
    sqlite3_bind_text64(upsert_, 2, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  if (rc != SQLITE_DONE) return false;
  rc = SQLITE_OK;
  return true;
}

bool Store::flush(bool fromGame) {
  if (unwritten_.empty()) return true;
  const std::vector<std::string> keys = unwritten_;
  if (waited_) {
    // The file was busy earlier in this frame: the write waits for a later one.
    failed(SQLITE_BUSY, "busy a moment ago; the write waits", keys, false, fromGame);
    return false;
  }
  std::string why;
  int rc = run(db_, "BEGIN IMMEDIATE", why);
  if (rc == SQLITE_OK) checkVersion();
  for (const std::string& k : keys) {
    if (rc != SQLITE_OK) break;
    if (auto it = values_.find(k); it != values_.end() && !upsert(k, it->second, rc))
      why = sqliteMessage(db_, rc);
  }
  if (rc == SQLITE_OK) rc = run(db_, "COMMIT", why);
  if (rc != SQLITE_OK) {
    rc = codeOf(db_, rc);
    std::string ignored;
    if (!sqlite3_get_autocommit(db_)) run(db_, "ROLLBACK", ignored);
    failed(rc, why, keys, true, fromGame);
    return false;
  }
  written(keys);
  return true;
}

void Store::written(const std::vector<std::string>& keys) {
  unwritten_.clear();
  backoff_ = 0;
  web::filesChanged();
  for (const std::string& k : keys)
    if (auto it = values_.find(k); it != values_.end()) notify(it->first, it->second);
  if (failing_) {
    failing_ = false;
    report({"", "the progress store takes writes again; every kept write has reached the file",
            path_, true});
  }
}

void Store::failed(int rc, const std::string& why, const std::vector<std::string>& keys,
                   bool attempted, bool fromGame) {
  if (attempted) {
    if (isBusy(rc)) waited_ = true;
    backoff_ = std::clamp(backoff_ * 2, kFirstBackoff, kLongestBackoff);
    retryIn_ = backoff_;
  }
  if (!fromGame) return;
  Reason r = writeReason(rc);
  Problem p;
  if (!failing_) p.text = r.text;
  failing_ = true;
  p.message = "could not write " + keyList(keys) + " to the progress store (" + r.words +
              "); kept in memory and written again later";
  p.detail = path_ + ": " + why;
  report(std::move(p));
}

void Store::retry() {
  waited_ = false;
  if (!db_ || inBatch_ || unwritten_.empty() || --retryIn_ > 0) return;
  flush(false);
}

Store::Batch::Batch(Store& s) : store_(s) {
  if (s.inBatch_) {
    nested_ = true;
    return;
  }
  s.inBatch_ = true;
  s.batchBroken_ = false;
  s.batchTried_ = false;
  s.batchRc_ = SQLITE_OK;
  s.batchWhy_.clear();
  s.batchWrites_.clear();
  if (!s.db_) return;
  auto broken = [&](int rc, std::string why) {
    s.batchBroken_ = true;
    s.batchRc_ = rc;
    s.batchWhy_ = std::move(why);
  };
  if (s.waited_) {
    broken(SQLITE_BUSY, "busy a moment ago; the writes wait");
    return;
  }
  s.batchTried_ = true;
  std::string err;
  run(s.db_, "PRAGMA synchronous=FULL", err);
  int rc = run(s.db_, "BEGIN IMMEDIATE", err);
  if (rc != SQLITE_OK) {
    broken(codeOf(s.db_, rc), err);
    return;
  }
  s.checkVersion();
  for (const std::string& k : s.unwritten_) {
    if (auto it = s.values_.find(k); it != s.values_.end() && !s.upsert(k, it->second, rc)) {
      broken(codeOf(s.db_, rc), sqliteMessage(s.db_, rc));
      return;
    }
  }
}

Store::Batch::~Batch() {
  commit();
}

bool Store::Batch::commit() {
  if (done_) return result_;
  done_ = true;
  if (nested_) return result_ = true;
  Store& s = store_;
  s.inBatch_ = false;
  std::vector<std::pair<std::string, Value>> writes = std::move(s.batchWrites_);
  s.batchWrites_.clear();
  if (!s.db_) {
    for (const auto& [k, v] : writes)
      s.notify(k, v);
    return result_ = !s.fellBack_;
  }
  int rc = s.batchRc_;
  std::string why = s.batchWhy_;
  bool ok = !s.batchBroken_;
  if (ok) ok = (rc = run(s.db_, "COMMIT", why)) == SQLITE_OK;
  if (!ok) rc = codeOf(s.db_, rc);
  std::string ignored;
  if (!ok && !sqlite3_get_autocommit(s.db_)) run(s.db_, "ROLLBACK", ignored);
  if (s.batchTried_) run(s.db_, "PRAGMA synchronous=NORMAL", ignored);
  auto inBatch = [&](const std::string& k) {
    return std::any_of(writes.begin(), writes.end(), [&](const auto& w) { return w.first == k; });
  };
  if (ok) {
    std::vector<std::string> earlier;
    for (const std::string& k : s.unwritten_)
      if (!inBatch(k)) earlier.push_back(k);
    s.written(earlier);
    for (const auto& [k, v] : writes)
      s.notify(k, v);
    return result_ = true;
  }
  for (const auto& w : writes)
    s.markUnwritten(w.first);
  s.failed(rc, why, s.unwritten_, s.batchTried_, true);
  return result_ = false;
}

std::int32_t Store::getInt(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return 0;
  const auto* i = std::get_if<std::int32_t>(&it->second);
  return i ? *i : 0;
}

std::string Store::getString(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  const auto* s = std::get_if<std::string>(&it->second);
  return s ? *s : std::string();
}

bool Store::has(std::string_view key) const {
  return values_.find(key) != values_.end();
}

}  // namespace plat
