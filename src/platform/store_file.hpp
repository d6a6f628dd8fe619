// Inside the progress store: the file a store writes through, one kind per backend (SQLite, the
// key-value file), and what opening one gives. The store itself (values in memory, batches,
// writes tried again, what the player is told) is the same for both.
#pragma once

#include <sys/stat.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/store_values.hpp"

namespace plat::storefile {

using Values = std::map<std::string, storage::Value, std::less<>>;
using Tables = std::map<std::string, storage::Table, std::less<>>;

// Why something did not reach the file, in the store's terms.
enum class Fault { None, Full, Busy, Io, NoMemory, ReadOnly, Other };

struct Outcome {
  Fault fault = Fault::None;
  std::string detail;  // the backend's own words (the log)
  std::string words;   // for Fault::Other: what refused it ("SQLite refused it")
  bool ok() const { return fault == Fault::None; }
};

Fault faultOfErrno(int e);

struct Row {
  std::string table, key, value;
};

// What one write puts in the file: all of it or none.
struct Change {
  std::vector<std::pair<std::string, storage::Value>> values;
  std::vector<Row> rows;
  // A batch's keys, kept in the file as the keys last written together: a damaged store takes
  // them back from its copy all together or not at all.
  std::vector<std::string> together;
};

// Whether the file at the store's path is still the one its writes reach.
enum class Where {
  Same,
  Replaced,  // another file was put in its place (a sync or backup tool does)
  Gone,      // nothing is at the path any more
};

class File {
 public:
  virtual ~File() = default;
  // Writes the change in one go. `durable`: on the disk itself before it returns, not only in the
  // system's cache. A file that another program changed is read first: its progress values come
  // back in `fresh`.
  virtual Outcome write(const Change& c, bool durable, std::optional<Values>& fresh) = 0;
  // Whether another program changed the file since it was last read or written; its progress
  // values in `fresh` if so. Busy when the file could not be looked at now.
  virtual Outcome changed(std::optional<Values>& fresh) = 0;
  virtual Where where() const = 0;
  // The longest the next attempts wait for a lock another program holds.
  virtual void waitAtMost(int ms) { (void)ms; }
  // Puts a copy of the file as it is now beside it (copyName()), once the copy has passed a
  // check: written aside and renamed, so that a damaged store still gives back its last save.
  virtual Outcome keepCopy() = 0;
};

// Where the store's file is, as the opening found it.
struct Place {
  std::string path;  // as given
  std::string file;  // the regular file it names (links followed)
  bool existed = false;
  bool locked = false;  // this instance holds the file's lock (no other instance has it)
  struct stat where {};
};

// What opening a store file gave: the file to write through (none: progress is kept in memory
// for this run), what could be read, and what the player and the log hear of.
struct Opened {
  std::unique_ptr<File> file;
  Values values;
  Tables tables;
  std::vector<storage::Problem> problems;
  bool copyDue = false;  // the file passed its check and holds progress: worth a copy

  void tell(std::string_view notice, std::string message, std::string detail) {
    problems.push_back({std::string(notice), std::move(message), std::move(detail), false});
  }
  void info(std::string message, std::string detail) {
    problems.push_back({"", std::move(message), std::move(detail), true});
  }
  // Progress in memory for this run, with what could be read; the file left as it is.
  void fallBack(std::string_view notice, const std::string& why, std::string detail) {
    tell(notice,
         "the progress store cannot be used (" + why +
             "); nothing at its path is changed and progress is kept in memory for this run",
         std::move(detail));
    file.reset();
  }
};

// What the copy of the last good store gives back to a damaged one: the keys and rows the damaged
// file lost; and when it lost any of the keys last written together, all of those from the copy,
// so that a save never comes back half from one save and half from another.
struct Restored {
  Values values;
  Tables tables;
  std::size_t count() const;
  std::string words() const;  // " and N taken from the copy of the last good store", or empty
};
Restored fromCopy(const Values& got, const Tables& gotTables, const Values& copy,
                  const Tables& copyTables, const std::vector<std::string>& together);

struct Reason {
  std::string_view notice;  // the key of the player's line
  const char* words;        // for the message
};
Reason openReason(Fault f);
Reason writeReason(Fault f);

// A date and time for the names and notes of things set aside.
std::string stamp();
// A free name beside `file` for a damaged copy (also free for each of `companions` after it).
std::string asideName(const std::string& file, const std::vector<std::string>& companions);
void syncFolder(const std::string& file);
// The copy of the last store that passed a check, beside `file`.
std::string copyName(const std::string& file);
// A file read whole; `bytes` written whole as `to` (into a new file renamed over it, synced to
// the disk when `durable`); through the Disk in use.
Outcome readWhole(const std::string& from, std::string& out);
Outcome writeWhole(const std::string& to, const std::string& bytes, bool durable, mode_t mode);
// Writes `bytes` as the new file `to` (no rename), synced when `durable`.
Outcome writeNew(const std::string& to, const std::string& bytes, bool durable, mode_t mode);
Outcome failure(const std::string& what, int e);

// Identity of a file: the same device and inode.
inline bool sameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
Where whereNow(const std::string& path, const struct stat& known);

#ifndef ONEMORE_NO_SQLITE
std::unique_ptr<Opened> openSqlite(const Place& place, const storage::KindOf& kinds);
Values readSqlite(const Place& place, const storage::KindOf& kinds);  // another instance has it
#endif
std::unique_ptr<Opened> openKeyFile(const Place& place, const storage::KindOf& kinds);
Values readKeyFile(const Place& place, const storage::KindOf& kinds);

}  // namespace plat::storefile
