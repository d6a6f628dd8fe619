// Inside the progress store: the file a store writes through, one kind per backend (SQLite, the
// key-value file), and what opening one gives. The store itself (values in memory, batches,
// writes tried again, what the player is told) is the same for both.
#pragma once

#include <sys/stat.h>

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

class File {
 public:
  virtual ~File() = default;
  // Writes the progress values (and the table row, if any) in one go: all reach the file or none.
  // `durable`: on the disk itself before it returns, not only in the system's cache. A file that
  // another program changed is read first: its progress values come back in `fresh`.
  virtual Outcome write(const std::vector<std::pair<std::string, storage::Value>>& values,
                        const Row* row, bool durable, std::optional<Values>& fresh) = 0;
  // Whether another program changed the file since it was last read or written; its progress
  // values in `fresh` if so. Busy when the file could not be looked at now.
  virtual Outcome changed(std::optional<Values>& fresh) = 0;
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

#ifndef ONEMORE_NO_SQLITE
std::unique_ptr<Opened> openSqlite(const Place& place, const storage::KindOf& kinds);
Values readSqlite(const Place& place, const storage::KindOf& kinds);  // another instance has it
#endif
std::unique_ptr<Opened> openKeyFile(const Place& place, const storage::KindOf& kinds);
Values readKeyFile(const Place& place, const storage::KindOf& kinds);

}  // namespace plat::storefile
