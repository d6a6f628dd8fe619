// The two backends of the progress store, for the store's tests that run against both: what
// each calls its file and keeps beside it, and how another program reads and writes that file
// (past any fault a test has injected).
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/driver.hpp"
#include "platform/keyfile.hpp"
#include "platform/store.hpp"
#include "shell/keys.hpp"
#include "temp_dir.hpp"

namespace testing_support {

struct StoreBackend {
  plat::Store::Backend kind;
  const char* name;                     // in the tests' names
  const char* option;                   // the game's --store-backend
  const char* fileName;                 // the store's file in a test's folder
  std::vector<std::string> companions;  // what the store keeps beside its file

  bool sqlite() const { return kind == plat::Store::Backend::Sqlite; }

  std::unique_ptr<plat::Store> open(const std::string& file,
                                    std::vector<std::string>& messages) const {
    return plat::Store::open(file, shell::keyKind, messages, kind);
  }
  // The game's command line for a store of this kind.
  std::vector<std::string> args(const std::string& file) const {
    return {"--store", file, "--store-backend", option};
  }

  // A progress value as another program reads it from the file, or "-" when there is none.
  std::string peek(const std::string& file, const std::string& key) const {
    if (sqlite()) {
      sqlite3* db = nullptr;
      sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, "unix");
      sqlite3_stmt* st = nullptr;
      std::string v = "-";
      sqlite3_prepare_v2(db, "SELECT value FROM progress WHERE key = ?1", -1, &st, nullptr);
      sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      sqlite3_finalize(st);
      sqlite3_close(db);
      return v;
    }
    std::string v = "-";
    for (const plat::keyfile::Entry& e : plat::keyfile::parse(bytes(file)).entries)
      if ((e.kind == "i" || e.kind == "s") && e.fields.size() == 2 && e.fields[0] == key)
        v = e.fields[1];
    return v;
  }

  // A row of a table beside the progress as another program reads it, or "-" when there is none.
  std::string peekRow(const std::string& file, const std::string& table,
                      const std::string& key) const {
    std::string v = "-";
    if (!sqlite()) {
      for (const plat::keyfile::Entry& e : plat::keyfile::parse(bytes(file)).entries)
        if (e.kind == "t" && e.fields.size() == 3 && e.fields[0] == table && e.fields[1] == key)
          v = e.fields[2];
      return v;
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, "unix");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM kept WHERE tbl = ?1 AND key = ?2", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
  }

  // Another program writes progress values (SQLite: in one transaction; the key-value file: a
  // new file put in its place, as the store itself writes it).
  void poke(const std::string& file,
            const std::vector<std::pair<std::string, plat::Store::Value>>& values) const {
    if (sqlite()) {
      sqlite3* db = nullptr;
      sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "unix");
      sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      for (const auto& [k, v] : values) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO progress VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET "
                           "value = excluded.value",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, k.c_str(), -1, SQLITE_TRANSIENT);
        if (const auto* i = std::get_if<std::int32_t>(&v)) {
          sqlite3_bind_int(st, 2, *i);
        } else {
          sqlite3_bind_text(st, 2, std::get<std::string>(v).c_str(), -1, SQLITE_TRANSIENT);
        }
        if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error("poke: " + file);
        sqlite3_finalize(st);
      }
      if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error("poke: " + file);
      sqlite3_close(db);
      return;
    }
    std::vector<plat::keyfile::Entry> entries;
    if (std::ifstream(file).good()) entries = plat::keyfile::parse(bytes(file)).entries;
    for (const auto& [k, v] : values) {
      plat::keyfile::Entry e{"s", {k, ""}, ""};
      if (const auto* i = std::get_if<std::int32_t>(&v)) {
        e = {"i", {k, std::to_string(*i)}, ""};
      } else {
        e.fields[1] = std::get<std::string>(v);
      }
      bool replaced = false;
      for (auto& old : entries)
        if ((old.kind == "i" || old.kind == "s") && old.fields.size() == 2 && old.fields[0] == k) {
          old = e;
          replaced = true;
        }
      if (!replaced) entries.push_back(e);
    }
    replaceFile(file, plat::keyfile::encode(entries));
  }

  // The file holds a whole store.
  bool whole(const std::string& file) const {
    if (!sqlite())
      return plat::keyfile::parse(bytes(file)).state == plat::keyfile::Parsed::State::Good;
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, "unix");
    sqlite3_stmt* st = nullptr;
    std::string v;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v == "ok";
  }

  static std::string bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // A new file with `b` renamed over `file`, as a careful program writes one.
  static void replaceFile(const std::string& file, const std::string& b) {
    const std::string tmp = file + ".poke";
    std::ofstream(tmp, std::ios::binary | std::ios::trunc) << b;
    if (std::rename(tmp.c_str(), file.c_str()) != 0) throw std::runtime_error("poke: " + file);
  }
};

inline const StoreBackend kSqliteBackend{plat::Store::Backend::Sqlite,
                                         "Sqlite",
                                         "sqlite",
                                         "progress.db",
                                         {"-wal", "-shm", "-journal", "-lock", "-backup"}};
inline const StoreBackend kKeyFileBackend{plat::Store::Backend::KeyFile,
                                          "KeyFile",
                                          "keyfile",
                                          "progress.kv",
                                          {"-lock", ".new", "-backup"}};

inline void PrintTo(const StoreBackend* b, std::ostream* os) {
  *os << b->name;
}

// For INSTANTIATE_TEST_SUITE_P: both backends, named.
inline auto bothStoreBackends() {
  return testing::Values(&kSqliteBackend, &kKeyFileBackend);
}
inline std::string storeBackendName(const testing::TestParamInfo<const StoreBackend*>& info) {
  return info.param->name;
}

// Another process holding an SQLite store's write lock (a transaction begun, as a program that
// writes it does) until released.
class LockHolder {
 public:
  explicit LockHolder(const std::string& file) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release_[1]);
      alarm(120);  // never outlives a parent that died
      sqlite3* db = nullptr;
      sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, "unix");
      if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) _exit(3);
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(4);
      while (read(release_[0], &c, 1) > 0) {
      }
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(db);
      _exit(0);
    }
    close(ready[1]);
    close(release_[0]);
    char c = 0;
    held_ = pid_ > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool held() const { return held_; }
  // Lets go of the lock; whether the other process ended as it should.
  bool release() {
    if (pid_ <= 0) return false;
    close(release_[1]);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = 0;
  int release_[2] = {-1, -1};
  bool held_ = false;
};

// Play in "Marro2", resumed on page 7 at line 1, that writes much: a line read, two settings
// changed, a death (the loop record's two rows) and the menu after it.
inline const std::string kPlayUnderALock =
    "at 2.6 tap\nat 3.1 press settings\nat 3.6 press setting_mutetoggle\n"
    "at 4.1 press setting_musicdown\nat 4.6 press close\nat 5.6 press front\nat 9 tap\n";
inline constexpr double kPlayUnderALockEnds = 10;

// Plays an input script on the game frame by frame until `until`, as the headless driver does,
// and gives the longest frame step in milliseconds.
template <class Game>
double longestStep(Game& g, const std::string& script, double until, std::string& error) {
  std::vector<plat::headless::Command> commands;
  if (!plat::headless::parseInput(script, commands, error)) return -1;
  double longest = 0;
  std::size_t next = 0;
  for (int frame = 1; frame <= static_cast<int>(until * 60); ++frame) {
    plat::PointerInput in;
    if (next < commands.size() && commands[next].at <= frame / 60.0 + 1e-7) {
      const auto& c = commands[next++];
      in = {true, c.x, c.y};
      if (c.kind == plat::headless::Command::Kind::Press) {
        plat::Object* o = g.rt().find(c.name);
        if (!o) o = g.rt().findOverlay(c.name);
        if (!o) {
          error = "no object " + c.name + " to press";
          return -1;
        }
        in = {true, o->rect.x + o->rect.w / 2, o->rect.y + o->rect.h / 2};
      }
    }
    const auto t0 = std::chrono::steady_clock::now();
    g.step(in);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
    longest = std::max(longest, took.count());
  }
  return longest;
}

// Runs the test `test` of this binary again as an ordinary user (nobody), with `var` set to
// `value`: file permissions that root walks through hold for it. Its output, and whether it ran
// and passed.
inline bool rerunAsOrdinaryUser(const std::string& test, const std::string& var,
                                const std::string& value, std::string& output) {
  constexpr uid_t kNobody = 65534;
  TempDir tmp;  // the child's temporary folder, its own
  if (chown(tmp.path.c_str(), kNobody, kNobody) != 0) {
    output = "cannot give a folder to nobody";
    return false;
  }
  // A checkout in a folder only its owner may enter (a clone into mktemp -d) keeps the assets
  // from the child: it reads a copy of them in its own folder.
  std::error_code ec;
  const std::filesystem::path assets = tmp.path / "assets";
  std::filesystem::copy(ONEMORE_TEST_ASSETS, assets, std::filesystem::copy_options::recursive, ec);
  if (ec) {
    output = "cannot copy the assets for nobody: " + ec.message();
    return false;
  }
  int out[2];
  if (pipe(out) != 0) return false;
  const std::string filter = "--gtest_filter=" + test;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    setenv(var.c_str(), value.c_str(), 1);
    setenv("TMPDIR", tmp.path.c_str(), 1);
    setenv("ONEMORE_TEST_ASSETS_COPY", assets.c_str(), 1);
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
    execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  output.clear();
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
    output.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
         output.find("[  PASSED  ] 1 test") != std::string::npos;
}

}  // namespace testing_support
