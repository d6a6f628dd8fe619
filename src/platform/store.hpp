// The progress store: integers and strings by key, kept in memory and, for a file store, written
// through to its file, one transaction per write or per batch. The file is an SQLite database on
// the desktop, or a key-value file (platform/keyfile.hpp) where SQLite is not built in (the
// browser); the store behaves the same on both.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/store_values.hpp"

namespace plat {

namespace storefile {
class File;
}

class Store {
 public:
  using Value = storage::Value;
  using Kind = storage::Kind;
  using KindOf = storage::KindOf;
  using Problem = storage::Problem;
  // Told of every write once it has reached the store: at once for a store in memory, after the
  // commit for a file (a batch's writes after the batch's commit); never for a write that failed.
  using Observer = std::function<void(std::string_view key, const Value&)>;

  using ProblemSink = std::function<void(const Problem&)>;

  // What keeps the file.
  enum class Backend { Sqlite, KeyFile };
  // SQLite where the build has it, else the key-value file.
  static Backend defaultBackend();
  static bool hasBackend(Backend b);

  Store();
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // A store that lives only as long as the process, by choice (tests, --store :memory:).
  static std::unique_ptr<Store> memory();
  // Opens or creates the file. Only a regular file that its backend finds damaged is moved aside,
  // and only while nobody else has it open; its readable rows (and what the copy of the last good
  // store adds) are copied into the new store. A row of the wrong kind is set apart and the rest
  // kept. Anything else (busy, locked, read-only, full, an I/O error, not a regular file, another
  // instance of the game on it or a lock that cannot be taken, a store of a newer game) leaves the
  // file as it is and the store runs in memory with what it could read. Each problem is appended
  // to `messages` as a log line and kept for takeOpeningProblems().
  static std::unique_ptr<Store> open(const std::string& path, const KindOf& kinds,
                                     std::vector<std::string>& messages,
                                     Backend backend = defaultBackend());
  // The default file in the player's data folder.
  static std::string defaultPath();

  void setInt(std::string_view key, std::int32_t value);
  void setString(std::string_view key, std::string_view value);
  std::int32_t getInt(std::string_view key) const;    // 0 when absent or not an integer
  std::string getString(std::string_view key) const;  // empty when absent or not a string
  bool has(std::string_view key) const;

  // Groups the writes made while it lives into one transaction, committed with a full sync, so
  // that they reach the file together or not at all (the save slot's three keys). Not nested.
  class Batch {
   public:
    explicit Batch(Store& s);
    ~Batch();  // commits, if commit() has not been called
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // True when every write of the batch reached the file (or the store is in memory by
    // choice); false when they are only kept in memory, to be written again later.
    bool commit();

   private:
    Store& store_;
    bool done_ = false;
    bool nested_ = false;
    bool result_ = false;
  };

  // Starts a frame: writes again what could not reach the file, and keeps a copy of the store
  // after a save. Cheap when nothing waits; the runtime calls it once a frame. Attempts are spaced
  // out (a second at 60 frames a second, then longer). Between two calls the store waits for a
  // lock another program holds at most kFrameWaitMs in all, however many writes the frame makes.
  void retry();
  static constexpr int kFrameWaitMs = 30;
  // Reads the file again when another connection has changed it, so that no cache hides a write
  // made elsewhere, and opens the file at the path again when another was put in its place.
  // Done before every write; the runtime also calls it when a scene loads.
  void refresh();

  // What the game keeps beyond the progress keys (read marks, settings, the loop record): named
  // tables of strings, in the same file but apart from the keys, never in the save slot and never
  // seen by the observer. A row that cannot reach the file waits with the keys, is written again
  // with them and reported as they are.
  using Table = storage::Table;
  void put(std::string_view table, std::string_view key, std::string_view value);
  const Table& table(std::string_view table) const;

  // Whether the writes so far are kept where they last. Once written they are, on a desktop; in a
  // browser the file lives in the page's memory until the page has copied the save folder to
  // IndexedDB, and the store hears of each copy through kept().
  enum class Keeping { Kept, Waiting, Lost };
  using Mark = std::uint64_t;
  Mark mark() const { return reached_; }  // the writes so far
  Keeping keeping(Mark m) const;
  // From now on a write counts as kept only once kept() says so (the browser's file store).
  void keepLater();
  // Every write so far has been kept (`ok`), or the copy that held them failed.
  void kept(bool ok);

  void setObserver(Observer o) { observer_ = std::move(o); }
  // Where problems go as they happen; until a sink is set they are kept with the opening ones.
  void setProblemSink(ProblemSink s) { sink_ = std::move(s); }
  // The problems met while opening (and before a sink was set), handed over once.
  std::vector<Problem> takeOpeningProblems() { return std::exchange(opening_, {}); }

  const std::map<std::string, Value, std::less<>>& values() const { return values_; }
  // The file the store writes to; empty for a store in memory.
  const std::string& path() const { return path_; }
  // A file store that could not use its file and keeps progress in memory only.
  bool fellBack() const { return fellBack_; }
  // Keys and rows whose last write has not reached the file yet.
  std::size_t unwritten() const { return unwritten_.size() + unwrittenRows_.size(); }

 private:
  friend struct StoreOpener;
  using RowKey = std::pair<std::string, std::string>;  // table, key
  void write(std::string_view key, Value value);
  void markUnwritten(std::string_view key);
  void markUnwritten(const RowKey& row);
  bool pending() const { return !unwritten_.empty() || !unwrittenRows_.empty(); }
  // Writes every unwritten key and row in one transaction; `fromGame` when a write of the game
  // asked.
  bool flush(bool fromGame);
  // Writes these keys' values and rows through the file in one transaction (synced to the disk
  // when `durable`), on the file at the path; their values in memory win over what another
  // program wrote meanwhile.
  struct Failure;
  // Whether a write may be tried now: not after a busy wait in this frame, and only on the file
  // at the path.
  bool ready(Failure& why);
  bool writeThrough(const std::vector<std::string>& keys, const std::vector<RowKey>& rows,
                    bool durable, Failure& why, const std::vector<std::string>& together = {});
  void written(const std::vector<std::string>& keys, const std::vector<RowKey>& rows);
  void failed(const Failure& f, const std::vector<std::string>& keys,
              const std::vector<RowKey>& rows, bool fromGame);
  void merge(std::map<std::string, Value, std::less<>> fresh, const std::vector<std::string>& ours);
  // The file at the path is the one the store writes to: opened again if another was put in its
  // place or it was deleted. False when the store has no file to write to any more.
  bool followPath();
  void keepCopy();
  // Runs `f` on the file, within what is left of this frame's wait.
  template <class F>
  auto timed(F&& f);
  void report(Problem p);
  void notify(std::string_view key, const Value& v) const {
    if (observer_) observer_(key, v);
  }
  void reached() { ++reached_; }

  std::map<std::string, Value, std::less<>> values_;
  std::map<std::string, Table, std::less<>> tables_;
  KindOf kinds_;
  Observer observer_;
  ProblemSink sink_;
  std::vector<Problem> opening_;
  std::string path_;
  Backend backend_ = Backend::Sqlite;
  std::unique_ptr<storefile::File> file_;
  int lockFd_ = -1;  // held while the store is open: one instance of the game per file
  bool fellBack_ = false;

  std::vector<std::string> unwritten_;  // in the order first written
  std::vector<RowKey> unwrittenRows_;   // the same, for the rows of the tables
  bool failing_ = false;                // the last attempt failed (the player has been told)
  bool waited_ = false;                 // a busy file was waited for since the last retry()
  int waitLeftMs_ = kFrameWaitMs;       // of this frame's wait for a lock
  int retryIn_ = 0;                     // calls of retry() until the next attempt
  int backoff_ = 0;
  bool copyDue_ = false;  // a save reached the file: the copy of the last good store is due

  bool inBatch_ = false;
  std::vector<std::pair<std::string, Value>> batchWrites_;

  Mark reached_ = 0;  // writes that reached the store
  Mark keptUpTo_ = 0, lostUpTo_ = 0;
  bool keepsLater_ = false;
};

}  // namespace plat
