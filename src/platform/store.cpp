#include "platform/store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <sys/file.h>
#else
#include <emscripten.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/disk.hpp"
#include "platform/notice_keys.hpp"
#include "platform/store_file.hpp"
#include "platform/trace.hpp"
#include "platform/web/files.hpp"

namespace plat {
namespace fs = std::filesystem;
using storefile::Fault;

namespace {

constexpr int kFirstBackoff = 60, kLongestBackoff = 1800;  // frames between attempts

const char* kindOfFile(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not a regular file";
}

// What a write held, for a message: its keys, then its rows.
std::string writeList(const std::vector<std::string>& keys,
                      const std::vector<std::pair<std::string, std::string>>& rows) {
  std::vector<std::string> items;
  for (const std::string& k : keys)
    items.push_back(quote(k, 40));
  for (const auto& [table, key] : rows)
    items.push_back("the row " + quote(key, 40) + " of " + quote(table, 20));
  std::string out;
  for (std::size_t i = 0; i < items.size() && i < 5; ++i)
    out += (i ? ", " : "") + items[i];
  if (items.size() > 5) out += " and " + std::to_string(items.size() - 5) + " more";
  return out;
}

#ifdef __EMSCRIPTEN__
Store* waitingForKept = nullptr;  // the browser's file store, told when the page has kept it
#endif

}  // namespace

namespace storefile {

Fault faultOfErrno(int e) {
  switch (e) {
    case 0:
      return Fault::None;
    case ENOSPC:
    case EDQUOT:
      return Fault::Full;
    case EROFS:
    case EACCES:
    case EPERM:
      return Fault::ReadOnly;
    case EIO:
      return Fault::Io;
    case ENOMEM:
      return Fault::NoMemory;
    case EAGAIN:
    case EBUSY:
      return Fault::Busy;
    default:
      return Fault::Other;
  }
}

Reason openReason(Fault f) {
  switch (f) {
    case Fault::Full:
      return {notice::kStoreFull, "the disk is full"};
    case Fault::Io:
      return {notice::kStoreIoError, "an I/O error"};
    case Fault::NoMemory:
      return {notice::kStoreIoError, "out of memory"};
    case Fault::ReadOnly:
      return {notice::kStoreReadOnly, "the file cannot be written"};
    case Fault::Busy:
      return {notice::kStoreBusy, "another program holds it locked"};
    default:
      return {notice::kStoreCannotOpen, "it cannot be opened"};
  }
}

Reason writeReason(Fault f) {
  switch (f) {
    case Fault::Full:
      return {notice::kWriteFull, "the disk is full"};
    case Fault::Busy:
      return {notice::kWriteBusy, "another program holds it locked"};
    case Fault::Io:
      return {notice::kWriteFailed, "an I/O error"};
    case Fault::NoMemory:
      return {notice::kWriteFailed, "out of memory"};
    case Fault::ReadOnly:
      return {notice::kWriteFailed, "the file cannot be written"};
    default:
      return {notice::kWriteFailed, "it was refused"};
  }
}

std::string stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

std::string asideName(const std::string& file, const std::vector<std::string>& companions) {
  const std::string base = file + ".damaged-" + stamp();
  std::string target = base;
  std::error_code ec;
  auto taken = [&](const std::string& t) {
    if (fs::exists(t, ec)) return true;
    return std::any_of(companions.begin(), companions.end(),
                       [&](const std::string& c) { return fs::exists(t + c, ec); });
  };
  for (int n = 2; taken(target) && n < 1000; ++n)
    target = base + "-" + std::to_string(n);
  return target;
}

void syncFolder(const std::string& file) {
  std::string dir = fs::path(file).parent_path().string();
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string copyName(const std::string& file) {
  return file + "-backup";
}

std::size_t Restored::count() const {
  std::size_t n = values.size();
  for (const auto& [t, rows] : tables)
    n += rows.size();
  return n;
}

std::string Restored::words() const {
  const std::size_t n = count();
  return n ? " and " + std::to_string(n) + " taken from the copy of the last good store" : "";
}

Restored fromCopy(const Values& got, const Tables& gotTables, const Values& copy,
                  const Tables& copyTables, const std::vector<std::string>& together) {
  Restored out;
  const bool groupLost = std::any_of(together.begin(), together.end(), [&](const std::string& k) {
    return copy.count(k) && !got.count(k);
  });
  for (const auto& [k, v] : copy) {
    const bool inGroup = std::find(together.begin(), together.end(), k) != together.end();
    if (inGroup ? groupLost : !got.count(k)) out.values[k] = v;
  }
  for (const auto& [t, rows] : copyTables) {
    auto there = gotTables.find(t);
    for (const auto& [k, v] : rows)
      if (there == gotTables.end() || !there->second.count(k)) out.tables[t][k] = v;
  }
  return out;
}

Where whereNow(const std::string& path, const struct stat& known) {
  struct stat now {};
  if (::stat(path.c_str(), &now) != 0) return errno == ENOENT ? Where::Gone : Where::Same;
  return sameInode(now, known) ? Where::Same : Where::Replaced;
}

Outcome failure(const std::string& what, int e) {
  Outcome o;
  o.fault = faultOfErrno(e);
  o.detail = what + ": " + std::strerror(e);
  if (o.fault == Fault::Other) o.words = std::strerror(e);
  return o;
}

Outcome readWhole(const std::string& from, std::string& out) {
  Disk& disk = Disk::current();
  const int fd = disk.open(from.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return failure("reading it", errno);
  out.clear();
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = disk.read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Outcome o = failure("reading it", errno);
      disk.close(fd);
      return o;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  disk.close(fd);
  return {};
}

Outcome writeNew(const std::string& to, const std::string& bytes, bool durable, mode_t mode) {
  Disk& disk = Disk::current();
  const int fd = disk.open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return failure("writing " + to, errno);
  auto undo = [&](int e) {
    disk.close(fd);
    ::unlink(to.c_str());
    return failure("writing " + to, e);
  };
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = disk.write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return undo(n < 0 ? errno : EIO);
    at += static_cast<std::size_t>(n);
  }
  if (durable && disk.fsync(fd) != 0) return undo(errno);
  if (disk.close(fd) != 0) {
    const int e = errno;
    ::unlink(to.c_str());
    return failure("writing " + to, e);
  }
  return {};
}

// The file replaced whole: at every moment either the old one or the new one lies at its path.
// A write that is not `durable` can be lost, whole, to a power cut (as SQLite's WAL mode at
// synchronous=NORMAL); a system that crashes keeps one of the two files.
Outcome writeWhole(const std::string& to, const std::string& bytes, bool durable, mode_t mode) {
  const std::string tmp = to + ".new";
  Outcome o = writeNew(tmp, bytes, durable, mode);
  if (!o.ok()) return o;
  if (Disk::current().rename(tmp.c_str(), to.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    return failure("putting it in place", e);
  }
  if (durable) syncFolder(to);
  return {};
}

}  // namespace storefile

std::string storage::Problem::line() const {
  return detail.empty() ? message : message + " (" + detail + ")";
}

// Why writes did not reach the file.
struct Store::Failure {
  Fault fault = Fault::Other;
  std::string words;  // for Fault::Other
  std::string detail;
  bool attempted = true;  // false: not tried (the file was busy a moment ago)
};

// Opening a store file: what is at the path and who else has it; what is in it is the
// backend's to say. `again`: the store had its file open, and another file was put at its path
// or it was deleted; the store keeps its lock, and what it holds that the file at the path does
// not is written there.
struct StoreOpener {
  StoreOpener(Store& store, const std::string& p, Store::Backend b, bool again)
      : s(store), backend(b), reopening(again) {
    place.path = p;
  }
  Store& s;
  Store::Backend backend;
  bool reopening;
  storefile::Place place;

  void fallBack(std::string_view text, const std::string& why, const std::string& detail,
                storefile::Values values = {}) {
    storefile::Opened o;
    o.fallBack(text, why, detail);
    o.values = std::move(values);
    take(o);
  }

  void take(storefile::Opened& o) {
    for (Store::Problem& p : o.problems)
      s.report(std::move(p));
    if (reopening) {
      adopt(o);
    } else {
      s.values_ = std::move(o.values);
      s.tables_ = std::move(o.tables);
    }
    if (o.file) {
      s.file_ = std::move(o.file);
      s.path_ = place.path;
      s.copyDue_ = s.copyDue_ || o.copyDue;
    } else {
      s.fellBack_ = true;
    }
  }

  // What the file at the path holds, with what the store holds that it does not: values written
  // in this run that wait, and keys and rows the file lacks (keys only grow). Those go into it.
  void adopt(storefile::Opened& o) {
    storefile::Values fresh = std::move(o.values);
    for (const auto& [k, v] : s.values_) {
      const bool waits =
          std::find(s.unwritten_.begin(), s.unwritten_.end(), k) != s.unwritten_.end();
      if (!waits && fresh.count(k)) continue;
      fresh[k] = v;
      s.markUnwritten(k);
    }
    s.values_ = std::move(fresh);
    storefile::Tables tables = std::move(o.tables);
    for (const auto& [t, rows] : s.tables_)
      for (const auto& [k, v] : rows) {
        const Store::RowKey row{t, k};
        const bool waits = std::find(s.unwrittenRows_.begin(), s.unwrittenRows_.end(), row) !=
                           s.unwrittenRows_.end();
        auto& there = tables[t];
        if (!waits && there.count(k)) continue;
        there[k] = v;
        s.markUnwritten(row);
      }
    s.tables_ = std::move(tables);
  }

  void run() {
    if (place.path.empty()) return fallBack(notice::kStoreCannotOpen, "it has no file name", "");
    if (!Store::hasBackend(backend))
      return fallBack(notice::kStoreCannotOpen, "this build has no SQLite", place.path);
    if (!locate()) return;
    if (reopening) {
      place.locked = s.lockFd_ >= 0;
#ifdef __EMSCRIPTEN__
      place.locked = true;
#endif
    } else if (!lock()) {
      return;
    }
    std::unique_ptr<storefile::Opened> o;
#ifndef ONEMORE_NO_SQLITE
    if (backend == Store::Backend::Sqlite) o = storefile::openSqlite(place, s.kinds_);
#endif
    if (backend == Store::Backend::KeyFile) o = storefile::openKeyFile(place, s.kinds_);
    take(*o);
  }

  storefile::Values readBeside() {
#ifndef ONEMORE_NO_SQLITE
    if (backend == Store::Backend::Sqlite) return storefile::readSqlite(place, s.kinds_);
#endif
    return storefile::readKeyFile(place, s.kinds_);
  }

  bool locate() {
    const std::string& path = place.path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      place.file = path;
      if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        fs::path real = fs::canonical(path, ec);
        if (ec || ::stat(real.c_str(), &st) != 0) {
          fallBack(notice::kStoreCannotOpen, "its path is a link to nothing",
                   path + ": " + (ec ? ec.message() : std::strerror(errno)));
          return false;
        }
        place.file = real.string();
      }
      if (!S_ISREG(st.st_mode)) {
        fallBack(notice::kStoreNotAFile, std::string("its path is ") + kindOfFile(st), path);
        return false;
      }
      place.existed = true;
      place.where = st;
      return true;
    }
    if (errno != ENOENT) {
      fallBack(notice::kStoreCannotOpen, "its path cannot be reached",
               path + ": " + std::strerror(errno));
      return false;
    }
    place.file = path;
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
  // A lock that cannot be taken keeps the file from this instance as one another holds does:
  // two instances writing one file would each lose the other's saves.
  bool lock() {
#ifndef __EMSCRIPTEN__
    const std::string name = place.file + "-lock";
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      s.lockFd_ = fd;
      place.locked = true;
      return true;
    }
    const int e = errno;
    if (fd >= 0) ::close(fd);
    if (fd >= 0 && e == EWOULDBLOCK) {
      fallBack(notice::kStoreRunning, "another instance of the game has it open", place.file,
               place.existed ? readBeside() : storefile::Values{});
    } else {
      fallBack(notice::kStoreLockUnusable,
               "the lock that keeps a second instance of the game off it cannot be taken",
               name + ": " + std::strerror(e), place.existed ? readBeside() : storefile::Values{});
    }
    return false;
#else
    place.locked = true;  // one page of the game: the browser has no other instance on the folder
    return true;
#endif
  }
};

Store::Backend Store::defaultBackend() {
#ifdef ONEMORE_NO_SQLITE
  return Backend::KeyFile;
#else
  return Backend::Sqlite;
#endif
}

bool Store::hasBackend(Backend b) {
#ifdef ONEMORE_NO_SQLITE
  return b == Backend::KeyFile;
#else
  (void)b;
  return true;
#endif
}

Store::Store() = default;
Store::~Store() {
#ifdef __EMSCRIPTEN__
  if (waitingForKept == this) waitingForKept = nullptr;
#endif
  if (file_ && pending()) {
    waited_ = false;
    waitLeftMs_ = kFrameWaitMs;
    flush(false);
  }
  if (file_ && copyDue_ && !pending()) keepCopy();
  file_.reset();
  if (lockFd_ >= 0) ::close(lockFd_);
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
                                   std::vector<std::string>& messages, Backend backend) {
  auto store = std::make_unique<Store>();
  store->kinds_ = kinds;
  store->backend_ = backend;
  {
    StoreOpener opener(*store, path, backend, false);
    opener.run();
  }
  // A start has time for the copy of a store that has just passed its check.
  if (store->file_ && store->copyDue_) store->keepCopy();
  // Whatever happened to the folder (a new file, a damaged one moved aside) is kept in a browser.
  web::filesChanged();
#ifdef __EMSCRIPTEN__
  // The page copies the folder to IndexedDB after each write and says when a copy is in.
  if (store->file_) {
    store->keepLater();
    waitingForKept = store.get();
  }
#endif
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

// The values another program committed since we last looked; ours that have not reached the
// file yet (and those being written now) stay.
void Store::merge(std::map<std::string, Value, std::less<>> fresh,
                  const std::vector<std::string>& ours) {
  const std::vector<std::string>* both[] = {&unwritten_, &ours};
  for (const std::vector<std::string>* keys : both)
    for (const std::string& k : *keys)
      if (auto it = values_.find(k); it != values_.end()) fresh[k] = it->second;
  values_ = std::move(fresh);
  report({"", "the progress store was changed by another program; read it again", path_, true});
}

template <class F>
auto Store::timed(F&& f) {
  file_->waitAtMost(std::max(0, waitLeftMs_));
  const auto t0 = std::chrono::steady_clock::now();
  auto r = f();
  const auto spent =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  waitLeftMs_ -= static_cast<int>((spent.count() + 999) / 1000);
  return r;
}

bool Store::followPath() {
  if (!file_) return false;
  const storefile::Where w = file_->where();
  if (w == storefile::Where::Same) return true;
  const bool gone = w == storefile::Where::Gone;
  report({std::string(gone ? notice::kStoreGone : notice::kStoreReplaced),
          gone ? "the progress store's file was deleted while the game ran; a new one is written "
                 "with all the progress"
               : "another file was put in the place of the progress store while the game ran; "
                 "the game goes on with that file and writes into it what it lacks",
          path_, false});
  // The old file's writes go to the old file (SQLite's log is emptied into it, not into the new
  // one) before the new one is opened.
  file_.reset();
  StoreOpener opener(*this, path_, backend_, true);
  opener.run();
  web::filesChanged();
  return file_ != nullptr;
}

void Store::keepCopy() {
  if (waited_ || !followPath()) return;
  copyDue_ = false;
  storefile::Outcome o = timed([&] { return file_->keepCopy(); });
  if (o.fault == Fault::Busy) {
    waited_ = copyDue_ = true;  // a later frame makes it
    return;
  }
  if (!o.ok())
    report({"",
            std::string("no copy of the progress store could be kept beside it (") +
                storefile::writeReason(o.fault).words + ")",
            path_ + ": " + o.detail, true});
  web::filesChanged();
}

void Store::refresh() {
  if (!file_ || inBatch_ || waited_) return;
  if (!followPath()) return;
  std::optional<storefile::Values> fresh;
  storefile::Outcome r = timed([&] { return file_->changed(fresh); });
  if (r.fault == Fault::Busy) waited_ = true;
  if (fresh) merge(std::move(*fresh), {});
}

void Store::put(std::string_view table, std::string_view key, std::string_view value) {
  auto t = tables_.find(table);
  if (t == tables_.end()) t = tables_.emplace(std::string(table), Table{}).first;
  auto row = t->second.find(key);
  if (row != t->second.end() && row->second == value) return;
  t->second[std::string(key)] = std::string(value);
  if (!file_) return;
  markUnwritten(RowKey(table, key));
  if (!inBatch_) flush(true);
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

void Store::markUnwritten(const RowKey& row) {
  if (std::find(unwrittenRows_.begin(), unwrittenRows_.end(), row) == unwrittenRows_.end())
    unwrittenRows_.push_back(row);
}

void Store::write(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), std::move(value)).first;
  } else {
    it->second = std::move(value);
  }
  if (!file_) {
    reached();
    notify(it->first, it->second);
    return;
  }
  if (inBatch_) {
    batchWrites_.emplace_back(it->first, it->second);
    return;
  }
  // Always written, even when the value looks unchanged: the file may not have it.
  markUnwritten(it->first);
  flush(true);
}

bool Store::ready(Failure& why) {
  if (waited_) {
    // The file was busy earlier in this frame: the write waits for a later one.
    why = {Fault::Busy, "", "busy a moment ago; the write waits", false};
    return false;
  }
  if (!followPath()) {
    why = {Fault::Other, "its file could not be opened again", "see above", false};
    return false;
  }
  return true;
}

bool Store::writeThrough(const std::vector<std::string>& keys, const std::vector<RowKey>& rows,
                         bool durable, Failure& why, const std::vector<std::string>& together) {
  storefile::Change c;
  c.together = together;
  for (const std::string& k : keys)
    if (auto it = values_.find(k); it != values_.end()) c.values.emplace_back(k, it->second);
  for (const auto& [table, key] : rows) {
    auto t = tables_.find(table);
    if (t == tables_.end()) continue;
    if (auto r = t->second.find(key); r != t->second.end())
      c.rows.push_back({table, key, r->second});
  }
  std::optional<storefile::Values> fresh;
  storefile::Outcome r = timed([&] { return file_->write(c, durable, fresh); });
  if (fresh) merge(std::move(*fresh), keys);
  if (r.ok()) return true;
  why.fault = r.fault;
  why.words = r.words;
  why.detail = r.detail;
  return false;
}

bool Store::flush(bool fromGame) {
  if (!pending()) return true;
  Failure why;
  if (!ready(why)) {
    failed(why, unwritten_, unwrittenRows_, fromGame);
    return false;
  }
  const std::vector<std::string> keys = unwritten_;
  const std::vector<RowKey> rows = unwrittenRows_;
  if (writeThrough(keys, rows, false, why)) {
    written(keys, rows);
    return true;
  }
  // A table that refuses its rows (one of other columns) never holds back the progress keys.
  Failure keysWhy;
  if (why.attempted && why.fault == Fault::Other && !keys.empty() && !rows.empty() &&
      writeThrough(keys, {}, false, keysWhy)) {
    written(keys, {});
    failed(why, {}, rows, fromGame);
    return false;
  }
  failed(why, keys, rows, fromGame);
  return false;
}

// These writes have reached the file; once none waits, the player's trouble is over.
void Store::written(const std::vector<std::string>& keys, const std::vector<RowKey>& rows) {
  std::erase_if(unwritten_, [&](const std::string& k) {
    return std::find(keys.begin(), keys.end(), k) != keys.end();
  });
  std::erase_if(unwrittenRows_, [&](const RowKey& r) {
    return std::find(rows.begin(), rows.end(), r) != rows.end();
  });
  backoff_ = 0;
  reached();
  web::filesChanged();
  for (const std::string& k : keys)
    if (auto it = values_.find(k); it != values_.end()) notify(it->first, it->second);
  if (failing_ && !pending()) {
    failing_ = false;
    report({"", "the progress store takes writes again; every kept write has reached the file",
            path_, true});
  }
}

void Store::failed(const Failure& f, const std::vector<std::string>& keys,
                   const std::vector<RowKey>& rows, bool fromGame) {
  if (f.attempted) {
    if (f.fault == Fault::Busy) waited_ = true;
    // The game's own writes while the trouble lasts do not put the next attempt further off.
    if (!fromGame || !failing_) {
      backoff_ = std::clamp(backoff_ * 2, kFirstBackoff, kLongestBackoff);
      retryIn_ = backoff_;
    }
  }
  if (!fromGame) return;
  storefile::Reason r = storefile::writeReason(f.fault);
  Problem p;
  if (!failing_) p.notice = r.notice;
  failing_ = true;
  const std::string words = f.fault == Fault::Other && !f.words.empty() ? f.words : r.words;
  p.message = "could not write " + writeList(keys, rows) + " to the progress store (" + words +
              "); kept in memory and written again later";
  p.detail = path_ + ": " + f.detail;
  report(std::move(p));
}

void Store::retry() {
  waited_ = false;
  waitLeftMs_ = kFrameWaitMs;
  if (!file_ || inBatch_) return;
  if (!pending()) {
    if (copyDue_) keepCopy();
    return;
  }
  if (--retryIn_ > 0) return;
  flush(false);
}

Store::Keeping Store::keeping(Mark m) const {
  if (!keepsLater_ || m <= keptUpTo_) return Keeping::Kept;
  return m <= lostUpTo_ ? Keeping::Lost : Keeping::Waiting;
}

void Store::keepLater() {
  if (keepsLater_) return;
  keepsLater_ = true;
  keptUpTo_ = reached_;  // what came before was kept as it came
}

void Store::kept(bool ok) {
  (ok ? keptUpTo_ : lostUpTo_) = reached_;
}

Store::Batch::Batch(Store& s) : store_(s) {
  if (s.inBatch_) {
    nested_ = true;
    return;
  }
  s.inBatch_ = true;
  s.batchWrites_.clear();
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
  if (!s.file_) return result_ = !s.fellBack_;  // each write was told as it came
  // The batch's keys wait from here on: a file opened again on the way keeps them.
  for (const auto& w : writes)
    s.markUnwritten(w.first);
  Failure why;
  if (!s.ready(why)) {
    s.failed(why, s.unwritten_, {}, true);
    return result_ = false;
  }
  auto inBatch = [&](const std::string& k) {
    return std::any_of(writes.begin(), writes.end(), [&](const auto& w) { return w.first == k; });
  };
  // What waits from before goes with the batch, in one transaction synced to the disk.
  std::vector<std::string> earlier, keys;
  for (const std::string& k : s.unwritten_)
    if (!inBatch(k)) earlier.push_back(k);
  keys = earlier;
  for (const auto& w : writes)
    if (std::find(keys.begin(), keys.end(), w.first) == keys.end()) keys.push_back(w.first);
  // Rows that wait go with the next write of their own: a table that refuses them never
  // holds back a save.
  std::vector<std::string> together;
  for (const auto& w : writes)
    if (std::find(together.begin(), together.end(), w.first) == together.end())
      together.push_back(w.first);
  if (s.writeThrough(keys, {}, true, why, together)) {
    std::erase_if(s.unwritten_, inBatch);
    s.written(earlier, {});
    for (const auto& [k, v] : writes)
      s.notify(k, v);
    s.copyDue_ = true;
    return result_ = true;
  }
  s.failed(why, s.unwritten_, {}, true);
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

#ifdef __EMSCRIPTEN__
// tools/web/pre.js calls this between frames once its copy of the save folder to IndexedDB,
// the one that holds every write so far, is in (ok 1) or has failed (ok 0).
extern "C" EMSCRIPTEN_KEEPALIVE void onemore_store_kept(int ok) {
  if (plat::waitingForKept) plat::waitingForKept->kept(ok != 0);
}
#endif
