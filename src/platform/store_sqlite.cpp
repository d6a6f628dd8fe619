// The progress store in an SQLite database: WAL mode, one transaction per write, the full
// integrity check at open, damaged files moved aside with their readable rows.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "platform/notice_keys.hpp"
#include "platform/store_file.hpp"
#include "platform/trace.hpp"

namespace plat::storefile {
namespace fs = std::filesystem;

namespace {

constexpr int kOpenWaitMs = 500;  // a start may wait a little for a file another program holds
constexpr int kPlayWaitMs = 50;   // during play a write never holds a frame longer
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};
const std::vector<std::string> kCompanionNames = {"-wal", "-shm", "-journal"};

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

// The value of a progress row as the game may read it; nothing, with the reason, for a row the
// game cannot use (a key that is not text, a value of the wrong kind or out of range).
std::optional<storage::Value> rowValue(sqlite3_stmt* st, const storage::KindOf& kinds,
                                       std::string& key, std::string& why) {
  if (sqlite3_column_type(st, 1) != SQLITE_TEXT) {
    key = "(row " + std::to_string(sqlite3_column_int64(st, 0)) + ")";
    why = "its key is not text";
    return std::nullopt;
  }
  const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
  key.assign(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
  std::optional<storage::Kind> want;
  if (kinds) want = kinds(key);
  switch (sqlite3_column_type(st, 2)) {
    case SQLITE_INTEGER: {
      sqlite3_int64 v = sqlite3_column_int64(st, 2);
      if (v < std::numeric_limits<std::int32_t>::min() ||
          v > std::numeric_limits<std::int32_t>::max()) {
        why = "the integer " + std::to_string(v) + " is out of range";
        return std::nullopt;
      }
      if (want == storage::Kind::String) {
        why = "an integer where a string belongs";
        return std::nullopt;
      }
      return static_cast<std::int32_t>(v);
    }
    case SQLITE_TEXT: {
      if (want == storage::Kind::Int) {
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
  std::map<std::string, storage::Value, std::less<>> values;
  std::vector<BadRow> bad;
  std::size_t read = 0;
  int rc = SQLITE_DONE;  // SQLITE_DONE when every row was read
  bool shaped = true;    // false: the table has not the store's columns
  std::string err;
};

// The progress rows, read by a scan of the table itself: the key index is not trusted. With
// `fromBothEnds`, a scan stopped by a damaged page goes on from the table's other end, so that
// every row that can be read is.
Rows readProgress(sqlite3* db, const storage::KindOf& kinds, bool fromBothEnds) {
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

Fault faultOf(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
      return Fault::None;
    case SQLITE_FULL:
      return Fault::Full;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Fault::Busy;
    case SQLITE_IOERR:
      return Fault::Io;
    case SQLITE_NOMEM:
      return Fault::NoMemory;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return Fault::ReadOnly;
    default:
      return Fault::Other;
  }
}

Outcome outcome(int rc, std::string detail) {
  Outcome o;
  o.fault = faultOf(rc);
  o.detail = std::move(detail);
  if (o.fault == Fault::Other) o.words = "SQLite refused it";
  return o;
}

// The store's file once open: the statements its writes use.
class SqliteFile final : public File {
 public:
  SqliteFile(sqlite3* db, const storage::KindOf& kinds) : db_(db), kinds_(kinds) {}
  ~SqliteFile() override {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(version_);
    sqlite3_finalize(putRow_);
    sqlite3_close(db_);
  }

  // Prepares what the writes use; SQLite's code.
  int prepare() {
    int rc = sqlite3_prepare_v2(db_,
                                "INSERT INTO progress(key, value) VALUES(?1, ?2) "
                                "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                -1, &upsert_, nullptr);
    if (rc == SQLITE_OK)
      rc = sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &version_, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(version_)) == SQLITE_ROW) rc = SQLITE_OK;
    if (rc != SQLITE_OK) return rc;
    dataVersion_ = sqlite3_column_int64(version_, 0);
    sqlite3_reset(version_);
    return SQLITE_OK;
  }
  void preparePutRow() {
    sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO kept(tbl, key, value) VALUES(?1, ?2, ?3)", -1,
                       &putRow_, nullptr);
  }
  void waitAtMost(int ms) { sqlite3_busy_timeout(db_, ms); }
  // Gives up the statements and leaves the connection to whoever opened it.
  void release() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(version_);
    sqlite3_finalize(putRow_);
    upsert_ = version_ = putRow_ = nullptr;
    db_ = nullptr;
  }

  Outcome write(const std::vector<std::pair<std::string, storage::Value>>& values, const Row* row,
                bool durable, std::optional<Values>& fresh) override {
    if (values.empty()) return row ? putRow(*row) : Outcome{};
    std::string why, ignored;
    if (durable) run(db_, "PRAGMA synchronous=FULL", ignored);
    int rc = run(db_, "BEGIN IMMEDIATE", why);
    if (rc == SQLITE_OK) checkVersion(fresh);
    for (const auto& [k, v] : values) {
      if (rc != SQLITE_OK) break;
      if (!upsert(k, v, rc)) why = sqliteMessage(db_, rc);
    }
    if (rc == SQLITE_OK && row) {
      Outcome r = putRow(*row);
      if (!r.ok()) return r;
    }
    if (rc == SQLITE_OK) rc = run(db_, "COMMIT", why);
    if (rc != SQLITE_OK) {
      rc = codeOf(db_, rc);
      if (!sqlite3_get_autocommit(db_)) run(db_, "ROLLBACK", ignored);
    }
    if (durable) run(db_, "PRAGMA synchronous=NORMAL", ignored);
    return outcome(rc, why);
  }

  Outcome changed(std::optional<Values>& fresh) override {
    const int rc = checkVersion(fresh);
    return outcome(rc, rc == SQLITE_OK ? "" : sqliteMessage(db_, rc));
  }

 private:
  // PRAGMA data_version, and a new read of the rows when it changed.
  int checkVersion(std::optional<Values>& fresh) {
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
      Rows rows = readProgress(db_, kinds_, false);
      if (rows.rc == SQLITE_DONE) fresh = std::move(rows.values);
    }
    return SQLITE_OK;
  }

  bool upsert(std::string_view key, const storage::Value& value, int& rc) {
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

  Outcome putRow(const Row& r) {
    if (!putRow_) return outcome(SQLITE_ERROR, "the table of kept rows is missing");
    sqlite3_reset(putRow_);
    sqlite3_bind_text(putRow_, 1, r.table.data(), static_cast<int>(r.table.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(putRow_, 2, r.key.data(), static_cast<int>(r.key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(putRow_, 3, r.value.data(), static_cast<int>(r.value.size()),
                      SQLITE_TRANSIENT);
    const int rc = sqlite3_step(putRow_);
    sqlite3_reset(putRow_);
    return rc == SQLITE_DONE ? Outcome{} : outcome(rc, sqliteMessage(db_, rc));
  }

  sqlite3* db_;
  storage::KindOf kinds_;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* version_ = nullptr;
  sqlite3_stmt* putRow_ = nullptr;
  std::int64_t dataVersion_ = 0;
};

}  // namespace

// Opening a store file: what SQLite finds in it.
struct SqliteOpener {
  SqliteOpener(const Place& p, const storage::KindOf& k)
      : place(p), file(p.file), existed(p.existed), where(p.where), kinds(k) {}
  const Place& place;
  const std::string file;
  bool existed;
  struct stat where;
  const storage::KindOf& kinds;
  std::unique_ptr<Opened> out = std::make_unique<Opened>();
  sqlite3* db = nullptr;
  Values values;          // read so far
  bool salvaged = false;  // the file is a new one, made from a damaged one
  bool created = false;   // this opening made the file

  ~SqliteOpener() { closeDb(); }

  void closeDb() {
    if (!db) return;
    // Never a checkpoint on the way out: a file given up on is left as it was.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
    db = nullptr;
  }

  void tell(std::string_view text, std::string message, std::string detail) {
    out->tell(text, std::move(message), std::move(detail));
  }

  // Progress in memory for this run, with what could be read; the file left as it is.
  void fallBack(std::string_view text, const std::string& why, const std::string& detail) {
    out->fallBack(text, why, detail);
    closeDb();
    out->values = std::move(values);
    // A file this opening made and could not fill goes again, so that the next start finds
    // nothing rather than an empty store (never one another instance made: it holds the lock).
    std::error_code ec;
    if (created && place.locked && fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0)
      removeWithCompanions(file);
  }
  void fallBackOn(int rc, const std::string& doing, const std::string& err) {
    Reason r = openReason(faultOf(codeOf(db, rc)));
    if (values.empty() && existed && !isBusy(rc)) readAlone();
    fallBack(r.notice, r.words, file + ": " + doing + ": " + err);
  }

  // The rows, read without SQLite's shared memory (which a full disk may not allow it to make),
  // under an exclusive lock held for the read only.
  void readAlone() {
    closeDb();
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      std::string ignored;
      storefile::run(db, "PRAGMA locking_mode=EXCLUSIVE", ignored);
      values = readProgress(db, kinds, true).values;
    }
    closeDb();
  }

  // Another instance has the file: read what it holds, write nothing.
  Values readBeside() {
    if (existed && sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, kOpenWaitMs);
      values = readProgress(db, kinds, false).values;
    }
    closeDb();
    return std::move(values);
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

    Rows rows = readProgress(db, kinds, false);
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
      out->info("the progress store keeps a " + mode + " journal, not a write-ahead log", file);
    rc = storefile::run(db, "PRAGMA synchronous=NORMAL", err);
    if (rc == SQLITE_OK)
      rc = storefile::run(db,
                          "CREATE TABLE IF NOT EXISTS progress("
                          "key TEXT PRIMARY KEY NOT NULL, value NOT NULL)",
                          err);
    if (rc != SQLITE_OK) return fallBackOn(rc, "making its table", err);
    if (!rows.bad.empty()) setApart(rows.bad);

    auto f = std::make_unique<SqliteFile>(db, kinds);
    rc = f->prepare();
    if (rc != SQLITE_OK) {
      f->release();  // the statements go; the connection stays this opening's
      return fallBackOn(rc, "preparing its writes", sqliteMessage(db, rc));
    }
    keptTables(*f);
    f->waitAtMost(kPlayWaitMs);
    db = nullptr;  // the file's from here on
    out->file = std::move(f);
    out->values = std::move(values);
  }

  // The game's own tables beside the progress (read marks, settings, the loop record): read if
  // they can be; never a reason to leave the file alone or to set it aside.
  void keptTables(SqliteFile& f) {
    std::string err;
    if (storefile::run(db,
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
        out->tables[text(0)][text(1)] = text(2);
      }
    f.preparePutRow();
  }

  // Rows the game cannot use go to a table of their own in the same file: skipped, not lost,
  // and not met again at the next start.
  void setApart(const std::vector<BadRow>& bad) {
    std::string list;
    for (std::size_t i = 0; i < bad.size() && i < 5; ++i)
      list += (i ? ", " : "") + quote(bad[i].key, 40) + " (" + bad[i].why + ")";
    if (bad.size() > 5) list += " and " + std::to_string(bad.size() - 5) + " more";
    std::string err;
    int rc = storefile::run(db, "BEGIN IMMEDIATE", err);
    if (rc == SQLITE_OK)
      rc = storefile::run(db,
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
    if (rc == SQLITE_OK) rc = storefile::run(db, "COMMIT", err);
    if (rc != SQLITE_OK) {
      if (err.empty()) err = sqliteMessage(db, rc);
      std::string ignored;
      if (!sqlite3_get_autocommit(db)) storefile::run(db, "ROLLBACK", ignored);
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
    Rows rows = readProgress(db, kinds, true);
    Salvage sv = salvageAll(db);
    closeDb();
    if (rows.rc != SQLITE_DONE) {
      const std::string copy = file + ".salvage-read";
      sqlite3* c = nullptr;
      if (copyCountingPages(file, copy) &&
          sqlite3_open_v2(copy.c_str(), &c, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        Rows more = readProgress(c, kinds, true);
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
                          openReason(faultOf(rc)).words + ")",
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
    aside = asideName(file, kCompanionNames);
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

std::unique_ptr<Opened> openSqlite(const Place& place, const storage::KindOf& kinds) {
  SqliteOpener o(place, kinds);
  o.openFile();
  return std::move(o.out);
}

Values readSqlite(const Place& place, const storage::KindOf& kinds) {
  SqliteOpener o(place, kinds);
  return o.readBeside();
}

}  // namespace plat::storefile
