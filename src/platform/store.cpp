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
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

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

std::string keyList(const std::vector<std::string>& keys) {
  std::string out;
  for (std::size_t i = 0; i < keys.size() && i < 5; ++i)
    out += (i ? ", " : "") + quote(keys[i], 40);
  if (keys.size() > 5) out += " and " + std::to_string(keys.size() - 5) + " more";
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
// backend's to say.
struct StoreOpener {
  StoreOpener(Store& store, const std::string& p, Store::Backend b) : s(store), backend(b) {
    place.path = p;
  }
  Store& s;
  Store::Backend backend;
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
      s.opening_.push_back(std::move(p));
    s.values_ = std::move(o.values);
    s.tables_ = std::move(o.tables);
    if (o.file) {
      s.file_ = std::move(o.file);
      s.path_ = place.path;
    } else {
      s.fellBack_ = true;
    }
  }

  void run() {
    if (place.path.empty()) return fallBack(notice::kStoreCannotOpen, "it has no file name", "");
    if (!Store::hasBackend(backend))
      return fallBack(notice::kStoreCannotOpen, "this build has no SQLite", place.path);
    if (!locate()) return;
    if (anotherInstance()) {
      return fallBack(notice::kStoreRunning, "another instance of the game has it open", place.file,
                      place.existed ? readBeside() : storefile::Values{});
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
  // True when another instance holds it.
  bool anotherInstance() {
#ifndef __EMSCRIPTEN__
    int fd = ::open((place.file + "-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;  // a folder we cannot write to: the backend says what it can do
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      ::close(fd);
      return held;
    }
    s.lockFd_ = fd;
    place.locked = true;
#else
    place.locked = true;  // one page of the game: the browser has no other instance on the folder
#endif
    return false;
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
  if (file_ && !unwritten_.empty()) {
    waited_ = false;
    flush(false);
  }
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
  {
    StoreOpener opener(*store, path, backend);
    opener.run();
  }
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

void Store::refresh() {
  if (!file_ || inBatch_ || waited_) return;
  std::optional<storefile::Values> fresh;
  storefile::Outcome r = file_->changed(fresh);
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
  const storefile::Row r{std::string(table), std::string(key), std::string(value)};
  std::optional<storefile::Values> fresh;
  const bool ok = file_->write({}, &r, false, fresh).ok();
  if (fresh) merge(std::move(*fresh), {});
  if (!ok) return;  // kept for the run
  reached();
  web::filesChanged();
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

bool Store::writeThrough(const std::vector<std::string>& keys, bool durable, Failure& why) {
  std::vector<std::pair<std::string, Value>> values;
  for (const std::string& k : keys)
    if (auto it = values_.find(k); it != values_.end()) values.emplace_back(k, it->second);
  std::optional<storefile::Values> fresh;
  storefile::Outcome r = file_->write(values, nullptr, durable, fresh);
  if (fresh) merge(std::move(*fresh), keys);
  if (r.ok()) return true;
  why.fault = r.fault;
  why.words = r.words;
  why.detail = r.detail;
  return false;
}

bool Store::flush(bool fromGame) {
  if (unwritten_.empty()) return true;
  const std::vector<std::string> keys = unwritten_;
  Failure why;
  if (waited_) {
    // The file was busy earlier in this frame: the write waits for a later one.
    why = {Fault::Busy, "", "busy a moment ago; the write waits", false};
  } else if (writeThrough(keys, false, why)) {
    written(keys);
    return true;
  }
  failed(why, keys, fromGame);
  return false;
}

void Store::written(const std::vector<std::string>& keys) {
  unwritten_.clear();
  backoff_ = 0;
  reached();
  web::filesChanged();
  for (const std::string& k : keys)
    if (auto it = values_.find(k); it != values_.end()) notify(it->first, it->second);
  if (failing_) {
    failing_ = false;
    report({"", "the progress store takes writes again; every kept write has reached the file",
            path_, true});
  }
}

void Store::failed(const Failure& f, const std::vector<std::string>& keys, bool fromGame) {
  if (f.attempted) {
    if (f.fault == Fault::Busy) waited_ = true;
    backoff_ = std::clamp(backoff_ * 2, kFirstBackoff, kLongestBackoff);
    retryIn_ = backoff_;
  }
  if (!fromGame) return;
  storefile::Reason r = storefile::writeReason(f.fault);
  Problem p;
  if (!failing_) p.notice = r.notice;
  failing_ = true;
  const std::string words = f.fault == Fault::Other && !f.words.empty() ? f.words : r.words;
  p.message = "could not write " + keyList(keys) + " to the progress store (" + words +
              "); kept in memory and written again later";
  p.detail = path_ + ": " + f.detail;
  report(std::move(p));
}

void Store::retry() {
  waited_ = false;
  if (!file_ || inBatch_ || unwritten_.empty() || --retryIn_ > 0) return;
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
  Failure why;
  if (s.waited_) {
    why = {Fault::Busy, "", "busy a moment ago; the writes wait", false};
  } else if (s.writeThrough(keys, true, why)) {
    s.written(earlier);
    for (const auto& [k, v] : writes)
      s.notify(k, v);
    return result_ = true;
  }
  for (const auto& w : writes)
    s.markUnwritten(w.first);
  s.failed(why, s.unwritten_, true);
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
