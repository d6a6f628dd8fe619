// Fuzz target: bytes as a damaged SQLite file and its write-ahead log, read page by page
// (platform/store_pages). The input's first four bytes give the length of the file's part (the
// rest is the log). Whatever the bytes, the reader ends, and a table no schema names holds only
// rows of the shape it was taken by.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store_pages.hpp"
#include "support.hpp"

namespace {

using plat::storefile::pages::Cell;
using plat::storefile::pages::Record;

const std::vector<plat::storefile::pages::Shape>& shapes() {
  static const std::vector<plat::storefile::pages::Shape> s = {
      {"progress", [](const Record& r) { return r.size() == 2 && r[0].type == Cell::Type::Text; }},
      {"kept", [](const Record& r) {
         return r.size() == 3 && r[0].type == Cell::Type::Text && r[2].type == Cell::Type::Text;
       }}};
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::string_view db = all, wal;
  if (size >= 4) {
    std::uint32_t n = 0;
    std::memcpy(&n, data, 4);
    db = all.substr(4, n);
    wal = all.substr(4 + db.size());
  }
  const auto found = plat::storefile::pages::read(db, wal, shapes());
  for (const auto& [name, table] : found.tables) {
    if (table.rooted) continue;
    for (const auto& s : shapes())
      if (s.name == name)
        for (const Record& r : table.rows)
          if (!s.fits(r)) fuzz::broken("a row of another shape taken as one of " + name);
  }
  return 0;
}
