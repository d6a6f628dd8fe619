// The rows of a damaged SQLite file, read page by page as the file format lays them out, for
// when SQLite itself gives up on the file: a page 1 it cannot parse hides every table from it,
// though their pages are whole. Each table's tree is walked from the root its schema gives; pages
// no tree reaches are taken by the shape of their rows. Reads bytes only (no SQLite), so that it
// can read what SQLite refuses.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace plat::storefile::pages {

// One value of a row as the file holds it.
struct Cell {
  enum class Type { Null, Int, Real, Text, Blob };
  Type type = Type::Null;
  std::int64_t i = 0;
  double r = 0;
  std::string bytes;  // text or blob
};
using Record = std::vector<Cell>;

// A table the reader knows by the shape of its rows, for pages that no tree reaches.
struct Shape {
  std::string name;
  std::function<bool(const Record&)> fits;
};

struct Table {
  std::vector<Record> rows;
  // Every page of its tree was read: from the root its schema gives, or, with no root known, the
  // table was one page that no tree reaches.
  bool whole = false;
  bool rooted = false;  // its schema gives its root (else it is only pages taken by their shape)
};

struct Found {
  std::map<std::string, Table, std::less<>> tables;     // by name
  std::map<std::string, std::string, std::less<>> sql;  // a table's CREATE statement, where read
  std::uint32_t pages = 0;                              // pages of the file (with the log's)
  std::uint32_t unreadable = 0;                         // pages of a tree that could not be read
};

// `db`: the database file's bytes; `wal`: its write-ahead log's (may be empty), whose committed
// pages stand in for the file's.
Found read(std::string_view db, std::string_view wal, const std::vector<Shape>& shapes);

}  // namespace plat::storefile::pages
