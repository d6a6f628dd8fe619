#include "platform/store.hpp"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/web/files.hpp"

namespace plat {
namespace fs = std::filesystem;

namespace {

std::string sqliteMessage(sqlite3* db, int rc) {
  std::string m = sqlite3_errstr(rc);
  if (db) {
    const char* detail = sqlite3_errmsg(db);
    if (detail && m != detail) m += std::string(": ") + detail;
  }
  return m;
}

struct Stmt {
  sqlite3_stmt* s = nullptr;
  ~Stmt() { sqlite3_finalize(s); }
};

bool exec(sqlite3* db, const char* sql, std::string& err) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    err = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return false;
  }
  return true;
}

// A single-row text result of a pragma.
bool pragmaText(sqlite3* db, const char* sql, std::string& out, std::string& err) {
  Stmt st;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr);
  if (rc != SQLITE_OK) {
    err = sqliteMessage(db, rc);
    return false;
  }
  rc = sqlite3_step(st.s);
  if (rc != SQLITE_ROW) {
    err = sqliteMessage(db, rc);
    return false;
  }
  const unsigned char* t = sqlite3_column_text(st.s, 0);
  out = t ? reinterpret_cast<const char*>(t) : "";
  return true;
}

std::string stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Moves the file (and its WAL companions) to a free name beside it; returns the new path.
std::optional<std::string> moveAside(const std::string& path, std::string& err) {
  std::string base = path + ".damaged-" + stamp();
  std::string target = base;
  std::error_code ec;
  for (int n = 2; fs::exists(target, ec) && n < 1000; ++n)
    target = base + "-" + std::to_string(n);
  fs::rename(path, target, ec);
  if (ec) {
    err = ec.message();
    return std::nullopt;
  }
  for (const char* companion : {"-wal", "-shm"}) {
    std::error_code ec2;
    if (fs::exists(path + companion, ec2)) fs::rename(path + companion, target + companion, ec2);
  }
  return target;
}

}  // namespace

Store::Store() = default;
Store::~Store() {
  closeDb();
}

void Store::closeDb() {
  if (upsert_) sqlite3_finalize(upsert_);
  upsert_ = nullptr;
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
  // Whatever happened to the folder (a new file, a damaged one moved aside) is kept in a browser.
  struct Synced {
    ~Synced() { web::filesChanged(); }
  } synced;
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);

  // Two tries: the file as it is, then (after moving a bad one aside) a fresh file.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string err;
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    bool ok = rc == SQLITE_OK;
    if (!ok) err = sqliteMessage(db, rc);
    std::string mode, check;
    if (ok) sqlite3_busy_timeout(db, 2000);
    // The full check: a quick one does not compare the key index with the rows, and a damaged
    // index would send writes to the wrong keys.
    ok = ok && pragmaText(db, "PRAGMA integrity_check", check, err);
    if (ok && check != "ok") {
      err = "integrity check failed: " + check;
      ok = false;
    }
    ok = ok && pragmaText(db, "PRAGMA journal_mode=WAL", mode, err);
    if (ok && mode != "wal") {
      err = "cannot use a write-ahead log (journal mode " + mode + ")";
      ok = false;
    }
    ok = ok && exec(db, "PRAGMA synchronous=NORMAL", err);
    ok = ok && exec(db,
                    "CREATE TABLE IF NOT EXISTS progress("
                    "key TEXT PRIMARY KEY NOT NULL, value NOT NULL)",
                    err);
    std::map<std::string, Value, std::less<>> values;
    if (ok) {
      Stmt st;
      rc = sqlite3_prepare_v2(db, "SELECT key, value FROM progress", -1, &st.s, nullptr);
      if (rc != SQLITE_OK) {
        ok = false;
        err = sqliteMessage(db, rc);
      }
      while (ok && (rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(st.s, 0);
        std::string key = k ? reinterpret_cast<const char*>(k) : "";
        int type = sqlite3_column_type(st.s, 1);
        std::optional<Kind> want;
        if (kinds) want = kinds(key);
        if (type == SQLITE_INTEGER) {
          sqlite3_int64 v = sqlite3_column_int64(st.s, 1);
          if (v < std::numeric_limits<std::int32_t>::min() ||
              v > std::numeric_limits<std::int32_t>::max() ||
              (want.has_value() && want.value() != Kind::Int)) {
            err = "key \"" + key + "\" holds an integer of the wrong kind or range";
            ok = false;
            break;
          }
          values[key] = static_cast<std::int32_t>(v);
        } else if (type == SQLITE_TEXT) {
          if (want.has_value() && want.value() != Kind::String) {
            err = "key \"" + key + "\" holds a string where an integer belongs";
            ok = false;
            break;
          }
          const unsigned char* t = sqlite3_column_text(st.s, 1);
          values[key] = std::string(t ? reinterpret_cast<const char*>(t) : "");
        } else {
          err = "key \"" + key + "\" holds a value that is neither an integer nor a string";
          ok = false;
          break;
        }
      }
      if (ok && rc != SQLITE_DONE) {
        ok = false;
        err = sqliteMessage(db, rc);
      }
    }
    std::map<std::string, Table, std::less<>> tables;
    ok = ok && exec(db,
                    "CREATE TABLE IF NOT EXISTS kept(tbl TEXT NOT NULL, key TEXT NOT NULL, "
                    "value TEXT NOT NULL, PRIMARY KEY(tbl, key))",
                    err);
    if (ok) {
      // Rows of another shape are left out, never a reason to set the file aside.
      Stmt st;
      if (sqlite3_prepare_v2(db, "SELECT tbl, key, value FROM kept", -1, &st.s, nullptr) ==
          SQLITE_OK)
        while (sqlite3_step(st.s) == SQLITE_ROW) {
          auto text = [&](int col) {
            const unsigned char* t = sqlite3_column_text(st.s, col);
            return std::string(t ? reinterpret_cast<const char*>(t) : "");
          };
          tables[text(0)][text(1)] = text(2);
        }
    }
    sqlite3_stmt* putRow = nullptr;
    if (ok &&
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kept(tbl, key, value) VALUES(?1, ?2, ?3)",
                           -1, &putRow, nullptr) != SQLITE_OK) {
      ok = false;
      err = sqlite3_errmsg(db);
    }
    sqlite3_stmt* upsert = nullptr;
    if (ok) {
      rc = sqlite3_prepare_v2(db,
                              "INSERT INTO progress(key, value) VALUES(?1, ?2) "
                              "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                              -1, &upsert, nullptr);
      if (rc != SQLITE_OK) {
        ok = false;
        err = sqliteMessage(db, rc);
      }
    }
    if (ok) {
      store->db_ = db;
      store->upsert_ = upsert;
      store->putRow_ = putRow;
      store->tables_ = std::move(tables);
      store->values_ = std::move(values);
      store->path_ = path;
      return store;
    }
    sqlite3_finalize(upsert);
    sqlite3_finalize(putRow);
    sqlite3_close(db);
    if (attempt == 1) {
      messages.push_back("progress store " + path + " cannot be used (" + err +
                         "); progress is kept in memory for this run only");
      return store;
    }
    std::string moveErr;
    auto moved = moveAside(path, moveErr);
    if (!moved) {
      messages.push_back(
          "progress store " + path + " is damaged (" + err + ") and could not be moved aside (" +
          moveErr + "); it is left untouched and progress is kept in memory for this run only");
      return store;
    }
    messages.push_back("progress store " + path + " is damaged (" + err + "); moved it to " +
                       *moved + " and started with an empty store");
  }
  return store;
}

Store::Batch::Batch(Store& s) : store_(s) {
  std::string err;
  open_ = s.db_ && exec(s.db_, "BEGIN IMMEDIATE", err);
  if (s.db_ && !open_ && s.errors_)
    s.errors_("could not start a transaction on " + s.path_ + ": " + err);
}

Store::Batch::~Batch() {
  if (!open_) return;
  std::string err;
  if (!exec(store_.db_, "COMMIT", err)) {
    std::string rollback;
    exec(store_.db_, "ROLLBACK", rollback);
    if (store_.errors_)
      store_.errors_("could not write to " + store_.path_ + " (" + err +
                     "); the values are kept for this run");
  }
}

void Store::setInt(std::string_view key, std::int32_t value) {
  write(key, value);
}
void Store::setString(std::string_view key, std::string_view value) {
  write(key, std::string(value));
}

void Store::write(std::string_view key, Value value) {
  auto it = values_.find(key);
  bool same = it != values_.end() && it->second == value;
  if (!same) {
    if (it == values_.end()) {
      it = values_.emplace(std::string(key), std::move(value)).first;
    } else {
      it->second = std::move(value);
    }
    if (db_ && persist(key, it->second)) {
      web::filesChanged();
    } else if (db_ && errors_) {
      errors_("could not write \"" + std::string(key) + "\" to " + path_ +
              "; the value is kept for this run");
    }
  }
  if (observer_) observer_(key, it->second);
}

bool Store::persist(std::string_view key, const Value& value) {
  sqlite3_reset(upsert_);
  sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (const auto* i = std::get_if<std::int32_t>(&value)) {
    sqlite3_bind_int(upsert_, 2, *i);
  } else {
    const auto& s = std::get<std::string>(value);
    sqlite3_bind_text(upsert_, 2, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  int rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  return rc == SQLITE_DONE;
}

void Store::put(std::string_view table, std::string_view key, std::string_view value) {
  auto t = tables_.find(table);
  if (t == tables_.end()) t = tables_.emplace(std::string(table), Table{}).first;
  auto row = t->second.find(key);
  if (row != t->second.end() && row->second == value) return;
  t->second[std::string(key)] = std::string(value);
  if (!putRow_) return;
  sqlite3_reset(putRow_);
  sqlite3_bind_text(putRow_, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(putRow_, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(putRow_, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(putRow_) == SQLITE_DONE) {
    web::filesChanged();
  } else if (errors_) {
    errors_("could not keep \"" + std::string(table) + "/" + std::string(key) + "\" in " + path_ +
            "; it is kept for this run");
  }
  sqlite3_reset(putRow_);
}

const Store::Table& Store::table(std::string_view table) const {
  static const Table kNone;
  auto t = tables_.find(table);
  return t == tables_.end() ? kNone : t->second;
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
