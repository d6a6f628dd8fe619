// The progress store in an SQLite database: WAL mode, one transaction per write, the full
// integrity check at open, a layout version of our own, damaged files moved aside with every row
// that can be read (by SQLite, or from the pages themselves) and what the copy of the last good
// store adds.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <system_error>

#include "platform/notice_keys.hpp"
#include "platform/store_file.hpp"
#include "platform/store_pages.hpp"
#include "platform/trace.hpp"

namespace plat::storefile {
namespace fs = std::filesystem;

namespace {

using pages::Cell;
using pages::Record;

constexpr int kOpenWaitMs = 500;  // a start may wait a little for a file another program holds
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};
const std::vector<std::string> kCompanionNames = {"-wal", "-shm", "-journal"};
// Past this a damaged file is left to SQLite's own reading: the store is a few pages.
constexpr std::uintmax_t kLargestPageRead = 64u << 20;

// The layout of the file, in PRAGMA user_version: 0 is a store of a game from before it kept
// one (the same tables), 1 the tables below. A newer game's store is read and never written.
constexpr int kLayout = 1;
constexpr const char* kProgressTable =
    "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)";
constexpr const char* kKeptTable =
    "CREATE TABLE kept(tbl TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL, "
    "PRIMARY KEY(tbl, key))";
constexpr const char* kSkippedTable =
    "CREATE TABLE progress_skipped(key, value, why TEXT NOT NULL, at TEXT NOT NULL)";
constexpr const char* kBatchTable =
    "CREATE TABLE last_batch(key TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID";

std::string ifNotExists(const char* create) {
  return std::string("CREATE TABLE IF NOT EXISTS") + (create + std::strlen("CREATE TABLE"));
}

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

Cell cellOf(sqlite3_value* v) {
  Cell c;
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      c.type = Cell::Type::Int;
      c.i = sqlite3_value_int64(v);
      break;
    case SQLITE_FLOAT:
      c.type = Cell::Type::Real;
      c.r = sqlite3_value_double(v);
      break;
    case SQLITE_TEXT: {
      c.type = Cell::Type::Text;
      const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
      c.bytes.assign(t ? t : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
      break;
    }
    case SQLITE_BLOB: {
      c.type = Cell::Type::Blob;
      const auto* b = static_cast<const char*>(sqlite3_value_blob(v));
      c.bytes.assign(b ? b : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
      break;
    }
    default:
      break;
  }
  return c;
}

void bind(sqlite3_stmt* st, int at, const Cell& c) {
  switch (c.type) {
    case Cell::Type::Int:
      sqlite3_bind_int64(st, at, c.i);
      break;
    case Cell::Type::Real:
      sqlite3_bind_double(st, at, c.r);
      break;
    case Cell::Type::Text:
      sqlite3_bind_text64(st, at, c.bytes.data(), c.bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    case Cell::Type::Blob:
      sqlite3_bind_blob64(st, at, c.bytes.data(), c.bytes.size(), SQLITE_TRANSIENT);
      break;
    case Cell::Type::Null:
      sqlite3_bind_null(st, at);
      break;
  }
}

Cell textCell(std::string s) {
  Cell c;
  c.type = Cell::Type::Text;
  c.bytes = std::move(s);
  return c;
}
Cell valueCell(const storage::Value& v) {
  if (const auto* i = std::get_if<std::int32_t>(&v)) {
    Cell c;
    c.type = Cell::Type::Int;
    c.i = *i;
    return c;
  }
  return textCell(std::get<std::string>(v));
}

// The value of a progress row as the game may read it; nothing, with the reason, for a row the
// game cannot use (a key that is not text, a value of the wrong kind or out of range).
std::optional<storage::Value> rowValue(const Cell& k, const Cell& v, std::int64_t rowid,
                                       const storage::KindOf& kinds, std::string& key,
                                       std::string& why) {
  if (k.type != Cell::Type::Text) {
    key = "(row " + std::to_string(rowid) + ")";
    why = "its key is not text";
    return std::nullopt;
  }
  key = k.bytes;
  std::optional<storage::Kind> want;
  if (kinds) want = kinds(key);
  switch (v.type) {
    case Cell::Type::Int:
      if (v.i < std::numeric_limits<std::int32_t>::min() ||
          v.i > std::numeric_limits<std::int32_t>::max()) {
        why = "the integer " + std::to_string(v.i) + " is out of range";
        return std::nullopt;
      }
      if (want == storage::Kind::String) {
        why = "an integer where a string belongs";
        return std::nullopt;
      }
      return static_cast<std::int32_t>(v.i);
    case Cell::Type::Text:
      if (want == storage::Kind::Int) {
        why = "a string where an integer belongs";
        return std::nullopt;
      }
      return v.bytes;
    case Cell::Type::Real:
      why = "a real number";
      return std::nullopt;
    case Cell::Type::Blob:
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
      if (auto v = rowValue(cellOf(sqlite3_column_value(st.s, 1)),
                            cellOf(sqlite3_column_value(st.s, 2)), rowid, kinds, key, why)) {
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

// The rows of the table of kept rows, and the keys last written together.
void readKept(sqlite3* db, Tables& tables, std::vector<std::string>* together) {
  Stmt st;
  if (sqlite3_prepare_v2(db, "SELECT tbl, key, value FROM kept", -1, &st.s, nullptr) == SQLITE_OK)
    while (sqlite3_step(st.s) == SQLITE_ROW) {
      auto text = [&](int col) {
        const unsigned char* t = sqlite3_column_text(st.s, col);
        return std::string(t ? reinterpret_cast<const char*>(t) : "",
                           static_cast<std::size_t>(sqlite3_column_bytes(st.s, col)));
      };
      tables[text(0)][text(1)] = text(2);
    }
  if (!together) return;
  Stmt batch;
  if (sqlite3_prepare_v2(db, "SELECT key FROM last_batch", -1, &batch.s, nullptr) == SQLITE_OK)
    while (sqlite3_step(batch.s) == SQLITE_ROW)
      if (const unsigned char* t = sqlite3_column_text(batch.s, 0))
        together->emplace_back(reinterpret_cast<const char*>(t));
}

// Every readable row of every table of a damaged file, to be copied into a new one.
struct Table {
  std::string name, sql;
  std::vector<Record> rows;
};
struct Salvage {
  std::vector<Table> tables;
  std::vector<std::string> more;  // indexes, views, triggers
  Table* find(std::string_view name) {
    for (Table& t : tables)
      if (t.name == name) return &t;
    return nullptr;
  }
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
      Record row;
      for (int i = 1; i < n; ++i)
        row.push_back(cellOf(sqlite3_column_value(st.s, i)));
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

// What identifies a row of the game's own tables, for rows read twice (by SQLite and from the
// pages); empty for a table of another program.
std::string rowIdentity(std::string_view table, const Record& r) {
  auto part = [&](std::size_t i) {
    return i < r.size() ? std::to_string(static_cast<int>(r[i].type)) + ":" + r[i].bytes +
                              std::to_string(r[i].i)
                        : std::string();
  };
  if (table == "progress" || table == "last_batch") return part(0);
  if (table == "kept") return part(0) + "\x1f" + part(1);
  if (table == "progress_skipped") return part(0) + "\x1f" + part(1) + "\x1f" + part(2);
  return {};
}

const char* ourTable(std::string_view name) {
  if (name == "progress") return kProgressTable;
  if (name == "kept") return kKeptTable;
  if (name == "progress_skipped") return kSkippedTable;
  return nullptr;
}

// The game's tables as pages show them: what the rows of each look like.
std::vector<pages::Shape> ourShapes() {
  using T = Cell::Type;
  return {{"progress",
           [](const Record& r) {
             return r.size() == 2 && r[0].type == T::Text && r[1].type != T::Null;
           }},
          {"kept",
           [](const Record& r) {
             return r.size() == 3 && std::all_of(r.begin(), r.end(),
                                                 [](const Cell& c) { return c.type == T::Text; });
           }},
          {"progress_skipped", [](const Record& r) {
             return r.size() == 4 && r[2].type == T::Text && r[3].type == T::Text;
           }}};
}

// Adds to `sv` the rows the pages hold that SQLite did not give (a table whose schema SQLite
// could not read, rows past a page SQLite stopped at). True when the pages show the table of
// progress whole.
bool addFromPages(const std::string& file, Salvage& sv, std::size_t& added) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size > kLargestPageRead) return false;
  std::string db, wal;
  if (!readWhole(file, db).ok()) return false;
  if (fs::exists(file + "-wal", ec) && fs::file_size(file + "-wal", ec) <= kLargestPageRead)
    readWhole(file + "-wal", wal);
  const pages::Found found = pages::read(db, wal, ourShapes());
  for (const auto& [name, t] : found.tables) {
    Table* mine = sv.find(name);
    if (!mine) {
      auto sql = found.sql.find(name);
      const char* ours = ourTable(name);
      if (sql == found.sql.end() && !ours) continue;
      sv.tables.push_back({name, sql != found.sql.end() ? sql->second : ours, {}});
      mine = &sv.tables.back();
    }
    std::set<std::string> have;
    for (const Record& r : mine->rows)
      have.insert(rowIdentity(name, r));
    const bool known = ourTable(name) || name == "last_batch";
    if (!known && !mine->rows.empty()) continue;  // another program's table, read by SQLite
    for (const Record& r : t.rows)
      if (!known || have.insert(rowIdentity(name, r)).second) {
        mine->rows.push_back(r);
        added += name == "progress";
      }
  }
  auto progress = found.tables.find("progress");
  return progress != found.tables.end() && progress->second.whole;
}

void removeWithCompanions(const std::string& file) {
  std::error_code ec;
  fs::remove(file, ec);
  for (const char* c : kCompanions)
    fs::remove(file + c, ec);
}

// Writes the salvaged rows into a new file, of this game's layout.
int writeSalvage(const std::string& tmp, const Salvage& sv, std::string& err) {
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
      for (std::size_t i = 0; i < n; ++i)
        bind(ins.s, static_cast<int>(i) + 1, row[i]);
      rc = sqlite3_step(ins.s);
      sqlite3_reset(ins.s);
      if (rc != SQLITE_DONE && (rc & 0xff) != SQLITE_CONSTRAINT) {
        err = sqliteMessage(db, rc);
        return rc;
      }
    }
  }
  for (const std::string& sql : sv.more) {
    std::string ignored;
    run(db, sql, ignored);
  }
  if ((rc = run(db, "PRAGMA user_version=" + std::to_string(kLayout), err)) != SQLITE_OK) return rc;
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

// SQLite's exclusive lock on a database file, taken through a connection of its own: while it is
// held no connection of any program has the file open (each holds a shared lock while it does).
struct ExclusiveLock {
  sqlite3* db = nullptr;
  sqlite3_file* f = nullptr;
  bool held = false;
  std::string err;

  explicit ExclusiveLock(const std::string& file) {
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f);
    if (rc != SQLITE_OK || !f || !f->pMethods) {
      err = "cannot lock it: " + sqliteMessage(db, rc);
      return;
    }
    rc = f->pMethods->xLock(f, SQLITE_LOCK_SHARED);
    if (rc == SQLITE_OK) rc = f->pMethods->xLock(f, SQLITE_LOCK_EXCLUSIVE);
    held = rc == SQLITE_OK;
    if (!held) err = "another program has it open";
  }
  ~ExclusiveLock() {
    if (f && f->pMethods) f->pMethods->xUnlock(f, SQLITE_LOCK_NONE);
    sqlite3_close(db);
  }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;
};

// Whether a database image passes SQLite's full check.
bool passesCheck(const std::string& bytes, std::string& why) {
  sqlite3* mem = nullptr;
  int rc = sqlite3_open_v2(":memory:", &mem, SQLITE_OPEN_READWRITE, nullptr);
  auto* buf = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
  if (rc != SQLITE_OK || !buf) {
    sqlite3_free(buf);
    sqlite3_close(mem);
    why = "out of memory";
    return false;
  }
  std::memcpy(buf, bytes.data(), bytes.size());
  const auto n = static_cast<sqlite3_int64>(bytes.size());
  rc = sqlite3_deserialize(mem, "main", buf, n, n,
                           SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
  std::string verdict;
  if (rc == SQLITE_OK) rc = firstText(mem, "PRAGMA integrity_check", verdict, why);
  sqlite3_close(mem);
  if (rc == SQLITE_OK && verdict != "ok") why = quote(verdict, 120);
  return rc == SQLITE_OK && verdict == "ok";
}

// The store's file once open: the statements its writes use.
class SqliteFile final : public File {
 public:
  SqliteFile(sqlite3* db, const storage::KindOf& kinds, std::string file, const struct stat& at)
      : db_(db), kinds_(kinds), file_(std::move(file)), at_(at) {}
  ~SqliteFile() override {
    finalize();
    sqlite3_close(db_);
  }

  // Prepares what the writes use; SQLite's code. Refused (SQLITE_ERROR) when the table of kept
  // rows has not the store's columns and key.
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
  int preparePutRow() {
    sqlite3_finalize(putRow_);
    putRow_ = nullptr;
    return sqlite3_prepare_v2(db_,
                              "INSERT INTO kept(tbl, key, value) VALUES(?1, ?2, ?3) "
                              "ON CONFLICT(tbl, key) DO UPDATE SET value = excluded.value",
                              -1, &putRow_, nullptr);
  }
  void waitAtMost(int ms) override { sqlite3_busy_timeout(db_, ms); }
  // Gives up the statements and leaves the connection to whoever opened it.
  void release() {
    finalize();
    db_ = nullptr;
  }

  Outcome write(const Change& c, bool durable, std::optional<Values>& fresh) override {
    if (c.values.empty() && c.rows.empty()) return {};
    std::string why, ignored;
    if (durable) run(db_, "PRAGMA synchronous=FULL", ignored);
    int rc = run(db_, "BEGIN IMMEDIATE", why);
    if (rc == SQLITE_OK) checkVersion(fresh);
    for (const auto& [k, v] : c.values) {
      if (rc != SQLITE_OK) break;
      if (!upsert(k, v, rc)) why = sqliteMessage(db_, rc);
    }
    for (const Row& r : c.rows) {
      if (rc != SQLITE_OK) break;
      if (!putRow(r, rc, why)) break;
    }
    const bool together = !c.together.empty() && c.together != together_;
    if (rc == SQLITE_OK && together) rc = keepTogether(c.together, why);
    if (rc == SQLITE_OK) rc = run(db_, "COMMIT", why);
    if (rc != SQLITE_OK) {
      rc = codeOf(db_, rc);
      if (!sqlite3_get_autocommit(db_)) run(db_, "ROLLBACK", ignored);
    } else if (together) {
      together_ = c.together;
    }
    if (durable) run(db_, "PRAGMA synchronous=NORMAL", ignored);
    return outcome(rc, why);
  }

  Outcome changed(std::optional<Values>& fresh) override {
    const int rc = checkVersion(fresh);
    return outcome(rc, rc == SQLITE_OK ? "" : sqliteMessage(db_, rc));
  }

  Where where() const override { return whereNow(file_, at_); }

  Outcome keepCopy() override {
    sqlite3_int64 n = 0;
    unsigned char* image = sqlite3_serialize(db_, "main", &n, 0);
    if (!image) {
      const int rc = sqlite3_errcode(db_);
      return outcome(rc == SQLITE_OK ? SQLITE_NOMEM : rc, "copying it: " + sqliteMessage(db_, rc));
    }
    std::string bytes(reinterpret_cast<const char*>(image), static_cast<std::size_t>(n));
    sqlite3_free(image);
    // The copy keeps a rollback journal: no write-ahead log belongs to it.
    if (bytes.size() >= 100) bytes[18] = bytes[19] = 1;
    std::string why;
    if (!passesCheck(bytes, why))
      return {Fault::Other, "the copy failed its check: " + why, "it was refused"};
    return writeWhole(copyName(file_), bytes, true, at_.st_mode & 0777 ? at_.st_mode & 0777 : 0644);
  }

 private:
  void finalize() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(version_);
    sqlite3_finalize(putRow_);
    upsert_ = version_ = putRow_ = nullptr;
  }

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

  bool putRow(const Row& r, int& rc, std::string& why) {
    if (!putRow_) {
      rc = SQLITE_ERROR;
      why = "the table of kept rows cannot be written";
      return false;
    }
    sqlite3_reset(putRow_);
    sqlite3_bind_text64(putRow_, 1, r.table.data(), r.table.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    sqlite3_bind_text64(putRow_, 2, r.key.data(), r.key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    sqlite3_bind_text64(putRow_, 3, r.value.data(), r.value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    rc = sqlite3_step(putRow_);
    sqlite3_reset(putRow_);
    if (rc != SQLITE_DONE) {
      why = sqliteMessage(db_, rc);
      return false;
    }
    rc = SQLITE_OK;
    return true;
  }

  int keepTogether(const std::vector<std::string>& keys, std::string& why) {
    int rc = run(db_, ifNotExists(kBatchTable) + "; DELETE FROM last_batch", why);
    Stmt ins;
    if (rc == SQLITE_OK)
      rc = sqlite3_prepare_v2(db_, "INSERT OR IGNORE INTO last_batch VALUES(?1)", -1, &ins.s,
                              nullptr);
    for (const std::string& k : keys) {
      if (rc != SQLITE_OK) break;
      sqlite3_bind_text64(ins.s, 1, k.data(), k.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      rc = sqlite3_step(ins.s);
      sqlite3_reset(ins.s);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK && why.empty()) why = sqliteMessage(db_, rc);
    return rc;
  }

  sqlite3* db_;
  storage::KindOf kinds_;
  std::string file_;
  struct stat at_;  // the file this connection has open
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* version_ = nullptr;
  sqlite3_stmt* putRow_ = nullptr;
  std::int64_t dataVersion_ = 0;
  std::vector<std::string> together_;  // as the file holds them, once written
};

// What the copy of the last good store beside a damaged one holds.
struct Copy {
  Values values;
  Tables tables;
  std::vector<std::string> together;
};
Copy readCopy(const std::string& file, const storage::KindOf& kinds) {
  Copy out;
  const std::string name = copyName(file);
  std::error_code ec;
  if (!fs::is_regular_file(name, ec)) return out;
  sqlite3* c = nullptr;
  if (sqlite3_open_v2(name.c_str(), &c, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    out.values = readProgress(c, kinds, true).values;
    readKept(c, out.tables, &out.together);
  }
  sqlite3_close(c);
  return out;
}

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

  // SQLite's files beside the store that this user cannot write (left by a run on a read-only
  // store: SQLite makes them with the store's permissions) would fail every write, though the
  // store itself can be written again. Under SQLite's exclusive lock, with no connection of any
  // program on the store, the shared memory goes (SQLite makes it again from the log), and a log
  // that cannot be written is given the store's permissions or replaced by a copy that has them:
  // it may hold committed writes, and a log that holds them is never deleted.
  bool fixLeftovers() {
    std::vector<std::string> stuck;
    for (const char* c : {"-wal", "-shm"}) {
      const int fd = ::open((file + c).c_str(), O_RDWR | O_CLOEXEC);
      if (fd >= 0) {
        ::close(fd);
      } else if (errno == EACCES || errno == EPERM) {
        stuck.emplace_back(c);
      }
    }
    if (stuck.empty()) return true;
    if (const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC); fd >= 0) {
      ::close(fd);
    } else {
      return true;  // a store that cannot be written: said as such once it is open
    }
    const mode_t mode = where.st_mode & 0666 ? where.st_mode & 0666 : 0644;
    std::string err;
    {
      ExclusiveLock lock(file);
      if (!lock.held) err = lock.err;
      for (const std::string& c : stuck) {
        if (!err.empty()) break;
        const std::string f = file + c;
        if (c == "-shm") {
          if (::unlink(f.c_str()) != 0) err = std::strerror(errno);
          continue;
        }
        if (::chmod(f.c_str(), mode | S_IWUSR) == 0) continue;
        std::string bytes;
        Outcome r = readWhole(f, bytes);
        if (r.ok()) r = writeWhole(f, bytes, true, mode | S_IWUSR);
        if (!r.ok()) err = r.detail;
      }
    }
    std::string names;
    for (const std::string& c : stuck)
      names += (names.empty() ? "" : " and ") + fs::path(file + c).filename().string();
    if (!err.empty()) {
      fallBack(notice::kStoreLeftover,
               "SQLite's " + names + " beside it cannot be written and could not be made anew",
               file + ": " + err);
      return false;
    }
    out->info("SQLite's " + names +
                  " beside the progress store could not be written (left by a run on a read-only "
                  "store); made anew",
              file);
    return true;
  }

  void openFile() {
    if (existed && place.locked && !salvaged && !fixLeftovers()) return;
    int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (db) sqlite3_extended_result_codes(db, 1);
    if (rc != SQLITE_OK) return fallBackOn(rc, "opening", sqliteMessage(db, rc));
    created = !existed && !salvaged;
    sqlite3_busy_timeout(db, kOpenWaitMs);
    if ((!existed || salvaged) && ::stat(file.c_str(), &where) != 0) where = {};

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

    std::string layoutText;
    rc = firstText(db, "PRAGMA user_version", layoutText, err);
    if (rc != SQLITE_OK) return fallBackOn(rc, "reading its version", err);
    const long long layout = std::strtoll(layoutText.c_str(), nullptr, 10);

    Rows rows = readProgress(db, kinds, false);
    if (layout > kLayout) {
      // A newer game's store: this one would write into tables it does not know the rules of.
      if (rows.rc == SQLITE_DONE) values = std::move(rows.values);
      readKept(db, out->tables, nullptr);
      return fallBack(notice::kStoreNewer,
                      "it was written by a newer version of the game (its layout is version " +
                          std::to_string(layout) + "; this one knows up to " +
                          std::to_string(kLayout) + ")",
                      file);
    }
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
    if (rc == SQLITE_OK) rc = makeLayout(layout, err);
    if (rc != SQLITE_OK) return fallBackOn(rc, "making its tables", err);
    if (!rows.bad.empty()) setApart(rows.bad);

    auto f = std::make_unique<SqliteFile>(db, kinds, file, where);
    rc = f->prepare();
    if (rc != SQLITE_OK) {
      f->release();  // the statements go; the connection stays this opening's
      return fallBackOn(rc, "preparing its writes", sqliteMessage(db, rc));
    }
    if (f->preparePutRow() != SQLITE_OK && setApartKept()) f->preparePutRow();
    readKept(db, out->tables, nullptr);
    db = nullptr;  // the file's from here on
    out->file = std::move(f);
    out->copyDue = existed && !values.empty();
    out->values = std::move(values);
  }

  // The store's tables and its layout version, in one transaction: a store of an older game
  // is upgraded whole or not at all.
  int makeLayout(long long layout, std::string& err) {
    // Nothing to write, nothing to lock: another program may hold the write lock at a start.
    std::string tables;
    if (layout == kLayout &&
        firstText(db,
                  "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                  "name IN ('progress', 'kept')",
                  tables, err) == SQLITE_OK &&
        tables == "2")
      return SQLITE_OK;
    std::string ignored;
    int rc = storefile::run(db, "BEGIN IMMEDIATE", err);
    if (rc == SQLITE_OK) rc = storefile::run(db, ifNotExists(kProgressTable), err);
    if (rc == SQLITE_OK) rc = storefile::run(db, ifNotExists(kKeptTable), err);
    if (rc == SQLITE_OK && layout < kLayout)
      rc = storefile::run(db, "PRAGMA user_version=" + std::to_string(kLayout), err);
    if (rc == SQLITE_OK) rc = storefile::run(db, "COMMIT", err);
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) storefile::run(db, "ROLLBACK", ignored);
    if (rc == SQLITE_OK && existed && layout < kLayout && !values.empty())
      out->info("the progress store was upgraded from layout version " + std::to_string(layout) +
                    " to " + std::to_string(kLayout),
                file);
    return rc;
  }

  // A table of kept rows (read marks, settings, the loop record) without the store's columns
  // would refuse every row: it is set apart under a name of its own in the same file, nothing
  // of it lost, and a new one made.
  bool setApartKept() {
    std::string name = "kept_set_apart_" + stamp(), err, ignored;
    std::replace(name.begin(), name.end(), '-', '_');
    int rc = storefile::run(db, "BEGIN IMMEDIATE", err);
    if (rc == SQLITE_OK) rc = storefile::run(db, "ALTER TABLE kept RENAME TO " + ident(name), err);
    if (rc == SQLITE_OK) rc = storefile::run(db, kKeptTable, err);
    if (rc == SQLITE_OK) rc = storefile::run(db, "COMMIT", err);
    if (rc != SQLITE_OK) {
      if (!sqlite3_get_autocommit(db)) storefile::run(db, "ROLLBACK", ignored);
      out->info(
          "the progress store's table of kept rows has other columns and could not be set "
          "apart; read marks, settings and the loop record cannot be written",
          file + ": " + err);
      return false;
    }
    tell(notice::kStoreRowsSkipped,
         "the progress store's table of kept rows (read marks, settings, the loop record) has "
         "other columns; it was set apart in the table " +
             name + " and a new one made",
         file);
    return true;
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
    if (rc == SQLITE_OK) rc = storefile::run(db, ifNotExists(kSkippedTable), err);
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

  // A file SQLite finds damaged: every row that can be read of it (by SQLite, past a schema it
  // finds damaged, and from the pages themselves), and what the copy of the last good store
  // adds, go into a new file, put in its place while nobody else has the damaged one open; the
  // damaged one stays beside it.
  void damaged(const std::string& why) {
    if (salvaged)
      return fallBack(notice::kStoreDamagedKept,
                      "the store made from a damaged one is damaged as well (" + why + ")", file);
    // A schema SQLite finds damaged (a table's root past the end of a file cut short) is read
    // as far as it goes.
    std::string ignored;
    storefile::run(db, "PRAGMA writable_schema=ON", ignored);
    Rows rows = readProgress(db, kinds, true);
    Salvage sv = salvageAll(db);
    closeDb();
    if (rows.rc != SQLITE_DONE) {
      const std::string copy = file + ".salvage-read";
      sqlite3* c = nullptr;
      if (copyCountingPages(file, copy) &&
          sqlite3_open_v2(copy.c_str(), &c, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        storefile::run(c, "PRAGMA writable_schema=ON", ignored);
        Rows more = readProgress(c, kinds, true);
        if (more.read > rows.read || (more.rc == SQLITE_DONE && rows.rc != SQLITE_DONE)) {
          rows = std::move(more);
          sv = salvageAll(c);
        }
      }
      sqlite3_close(c);
      removeWithCompanions(copy);
    }
    std::size_t fromPages = 0;
    const bool pagesWhole = addFromPages(file, sv, fromPages);
    const bool whole = rows.rc == SQLITE_DONE || pagesWhole;

    // What was read, as the game reads it.
    Values got;
    Tables gotTables;
    std::size_t readRows = 0;
    if (const Table* t = sv.find("progress"))
      for (const Record& r : t->rows) {
        std::string key, skip;
        if (r.size() != 2) continue;
        ++readRows;
        if (auto v = rowValue(r[0], r[1], 0, kinds, key, skip)) got.emplace(key, std::move(*v));
      }
    if (const Table* t = sv.find("kept"))
      for (const Record& r : t->rows)
        if (r.size() == 3) gotTables[r[0].bytes][r[1].bytes] = r[2].bytes;

    const Copy copy = readCopy(file, kinds);
    const Restored back = fromCopy(got, gotTables, copy.values, copy.tables, copy.together);
    if (!back.values.empty()) {
      Table* t = sv.find("progress");
      if (!t) {
        sv.tables.push_back({"progress", kProgressTable, {}});
        t = &sv.tables.back();
      }
      std::erase_if(t->rows, [&](const Record& r) {
        return !r.empty() && r[0].type == Cell::Type::Text && back.values.count(r[0].bytes);
      });
      for (const auto& [k, v] : back.values) {
        t->rows.push_back({textCell(k), valueCell(v)});
        got[k] = v;
      }
    }
    if (!back.tables.empty()) {
      Table* t = sv.find("kept");
      if (!t) {
        sv.tables.push_back({"kept", kKeptTable, {}});
        t = &sv.tables.back();
      }
      for (const auto& [table, kept] : back.tables)
        for (const auto& [k, v] : kept)
          t->rows.push_back({textCell(table), textCell(k), textCell(v)});
    }
    values = got;
    if (!existed && ::stat(file.c_str(), &where) != 0) where = {};

    const std::string tmp = file + ".salvage";
    std::string err;
    if (int rc = writeSalvage(tmp, sv, err); rc != SQLITE_OK) {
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
    const std::string_view told = whole && back.values.empty() ? notice::kStoreSalvagedAll
                                  : readRows > 0               ? notice::kStoreSalvaged
                                  : back.count() > 0           ? notice::kStoreRestored
                                                               : notice::kStoreUnreadable;
    tell(told,
         "the progress store was damaged (" + why + "); " + std::to_string(readRows) +
             " readable rows" +
             (fromPages ? " (" + std::to_string(fromPages) + " from its pages)" : "") +
             (whole ? ", its table of progress whole," : "") + back.words() +
             " were copied into a new store and the damaged file kept beside it",
         file + " is damaged; moved it to " + aside);
    salvaged = true;
    openFile();
  }

  // Puts `tmp` in the place of the damaged file and the damaged file (with its log) at `aside`,
  // under SQLite's exclusive lock on the damaged file: no connection of any program has it open.
  bool replace(const std::string& tmp, std::string& aside, std::string& err) {
    ExclusiveLock lock(file);
    if (!lock.held) {
      err = lock.err;
      return false;
    }
    struct stat now {};
    if (::stat(file.c_str(), &now) != 0 || !sameInode(now, where)) {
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
