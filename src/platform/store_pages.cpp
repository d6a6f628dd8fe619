#include "platform/store_pages.hpp"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace plat::storefile::pages {
namespace {

constexpr std::uint8_t kTableLeaf = 0x0d, kTableInterior = 0x05;
constexpr std::uint64_t kLongestValue = 1u << 30;  // SQLite keeps no longer row
constexpr int kDeepest = 40;                       // a tree deeper than this is a loop

std::uint32_t be(std::string_view b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int k = 0; k < n; ++k)
    v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(k)]);
  return v;
}
bool be32(std::string_view b, std::size_t at, std::uint32_t& v) {
  if (at + 4 > b.size()) return false;
  v = be(b, at, 4);
  return true;
}
bool be16(std::string_view b, std::size_t at, std::uint32_t& v) {
  if (at + 2 > b.size()) return false;
  v = be(b, at, 2);
  return true;
}

// SQLite's variable-length integer: up to nine bytes, big end first.
bool varint(std::string_view b, std::size_t& at, std::uint64_t& v) {
  v = 0;
  for (int k = 0; k < 9; ++k) {
    if (at >= b.size()) return false;
    const auto c = static_cast<unsigned char>(b[at++]);
    if (k == 8) {
      v = v << 8 | c;
      return true;
    }
    v = v << 7 | (c & 0x7fu);
    if (!(c & 0x80u)) return true;
  }
  return true;
}

// The write-ahead log's committed pages: frames whose salts and running checksum hold, up to the
// last commit among them.
struct Wal {
  std::map<std::uint32_t, std::string_view> pages;
  std::uint32_t dbPages = 0;  // the size of the database at the last commit
  std::uint32_t pageSize = 0;
};

void checksum(bool bigEndian, std::string_view b, std::uint32_t& s1, std::uint32_t& s2) {
  auto word = [&](std::size_t at) {
    if (bigEndian) return be(b, at, 4);
    std::uint32_t v = 0;
    for (std::size_t k = 4; k-- > 0;)
      v = v << 8 | static_cast<unsigned char>(b[at + k]);
    return v;
  };
  for (std::size_t i = 0; i + 8 <= b.size(); i += 8) {
    s1 += word(i) + s2;
    s2 += word(i + 4) + s1;
  }
}

Wal readWal(std::string_view w) {
  Wal out;
  if (w.size() < 32) return out;
  const std::uint32_t magic = be(w, 0, 4);
  if ((magic & ~1u) != 0x377f0682u || be(w, 4, 4) != 3007000u) return out;
  const bool bigEndian = (magic & 1u) != 0;
  const std::uint32_t size = be(w, 8, 4);
  if (size < 512 || size > 65536 || (size & (size - 1)) != 0) return out;
  std::uint32_t s1 = 0, s2 = 0;
  checksum(bigEndian, w.substr(0, 24), s1, s2);
  if (s1 != be(w, 24, 4) || s2 != be(w, 28, 4)) return out;
  const std::uint32_t salt1 = be(w, 16, 4), salt2 = be(w, 20, 4);
  out.pageSize = size;
  std::map<std::uint32_t, std::string_view> pending;
  for (std::size_t at = 32; at + 24 + size <= w.size(); at += 24 + size) {
    const std::uint32_t page = be(w, at, 4), commit = be(w, at + 4, 4);
    if (page == 0 || be(w, at + 8, 4) != salt1 || be(w, at + 12, 4) != salt2) break;
    checksum(bigEndian, w.substr(at, 8), s1, s2);
    checksum(bigEndian, w.substr(at + 24, size), s1, s2);
    if (s1 != be(w, at + 16, 4) || s2 != be(w, at + 20, 4)) break;
    pending[page] = w.substr(at + 24, size);
    if (commit != 0) {
      for (const auto& [n, p] : pending)
        out.pages[n] = p;
      pending.clear();
      out.dbPages = commit;
    }
  }
  return out;
}

// The file as pages.
struct File {
  std::string_view db;
  Wal wal;
  std::uint32_t size = 4096, usable = 4096, count = 0;
  bool headed = false;  // page 1 starts with the format's header

  std::string_view page(std::uint32_t n) const {
    if (n == 0 || n > count) return {};
    if (auto it = wal.pages.find(n); it != wal.pages.end()) return it->second;
    const std::size_t at = static_cast<std::size_t>(n - 1) * size;
    if (at >= db.size()) return {};
    return db.substr(at, size);  // the last page of a file cut short is short
  }
  // Where a page's b-tree header starts: page 1 holds the file's header first.
  static std::size_t headerAt(std::uint32_t n) { return n == 1 ? 100 : 0; }
  // The part of a page that holds cells.
  std::string_view cells(std::string_view p) const {
    return p.substr(0, std::min<std::size_t>(p.size(), usable));
  }
};

void setUp(File& f, std::string_view db, std::string_view wal) {
  f.db = db;
  f.wal = readWal(wal);
  std::string_view first = db.substr(0, std::min<std::size_t>(db.size(), 100));
  if (auto it = f.wal.pages.find(1); it != f.wal.pages.end()) first = it->second;
  if (first.size() >= 100 && std::memcmp(first.data(), "SQLite format 3", 16) == 0) {
    std::uint32_t size = be(first, 16, 2);
    if (size == 1) size = 65536;
    if (size >= 512 && size <= 65536 && (size & (size - 1)) == 0) {
      f.headed = true;
      f.size = size;
      const auto reserved = static_cast<unsigned char>(first[20]);
      f.usable = size - reserved >= 480 ? size - reserved : size;
    }
  }
  if (!f.headed && f.wal.pageSize) f.size = f.usable = f.wal.pageSize;
  const std::size_t inFile = (db.size() + f.size - 1) / f.size;
  std::size_t count = inFile;
  if (f.wal.dbPages) count = std::min<std::size_t>(f.wal.dbPages, inFile + f.wal.pages.size() + 1);
  f.count = static_cast<std::uint32_t>(std::min<std::size_t>(count, 0x7fffffff));
}

// A row's value: SQLite's record format (a header of serial types, then the values).
bool record(std::string_view b, Record& out) {
  std::size_t at = 0;
  std::uint64_t header = 0;
  if (!varint(b, at, header) || header < at || header > b.size()) return false;
  const std::string_view types = b.substr(0, static_cast<std::size_t>(header));
  std::size_t body = static_cast<std::size_t>(header);
  out.clear();
  while (at < types.size()) {
    std::uint64_t t = 0;
    if (!varint(types, at, t)) return false;
    Cell c;
    std::size_t n = 0;
    if (t >= 12) {
      const std::uint64_t len = (t - 12) / 2;
      if (len > b.size() - body) return false;
      n = static_cast<std::size_t>(len);
      c.type = t % 2 ? Cell::Type::Text : Cell::Type::Blob;
      c.bytes.assign(b.substr(body, n));
    } else if (t == 10 || t == 11) {
      return false;  // reserved
    } else if (t == 8 || t == 9) {
      c.type = Cell::Type::Int;
      c.i = t == 9;
    } else if (t != 0) {
      static constexpr std::size_t kWidth[] = {0, 1, 2, 3, 4, 6, 8, 8};
      n = kWidth[t];
      if (n > b.size() - body) return false;
      std::uint64_t v = 0;
      for (std::size_t k = 0; k < n; ++k)
        v = v << 8 | static_cast<unsigned char>(b[body + k]);
      if (t == 7) {
        c.type = Cell::Type::Real;
        std::memcpy(&c.r, &v, sizeof c.r);
      } else {
        c.type = Cell::Type::Int;
        const unsigned bits = static_cast<unsigned>(8 * n);
        if (bits < 64 && (v >> (bits - 1)) & 1u) v |= ~std::uint64_t{0} << bits;  // negative
        c.i = static_cast<std::int64_t>(v);
      }
    }
    body += n;
    out.push_back(std::move(c));
  }
  return !out.empty() && body == b.size();
}

// A cell's payload: the part on its page, then the pages it overflows into.
bool payload(const File& f, std::string_view page, std::size_t at, std::uint64_t len,
             std::string& out) {
  if (len > kLongestValue) return false;
  const std::uint64_t u = f.usable, x = u - 35, m = (u - 12) * 32 / 255 - 23;
  std::uint64_t local = len;
  if (len > x) {
    const std::uint64_t k = m + (len - m) % (u - 4);
    local = k <= x ? k : m;
  }
  if (at + local > page.size()) return false;
  out.assign(page.substr(at, static_cast<std::size_t>(local)));
  if (local == len) return true;
  std::uint32_t next = 0;
  if (!be32(page, at + static_cast<std::size_t>(local), next)) return false;
  std::set<std::uint32_t> seen;
  std::uint64_t left = len - local;
  while (left > 0) {
    if (next == 0 || next > f.count || !seen.insert(next).second) return false;
    const std::string_view p = f.cells(f.page(next));
    const std::uint64_t take = std::min<std::uint64_t>(left, u - 4);
    if (p.size() < 4 + take) return false;
    out.append(p.substr(4, static_cast<std::size_t>(take)));
    left -= take;
    next = be(p, 0, 4);
  }
  return true;
}

struct Leaf {
  std::vector<std::pair<std::int64_t, Record>> rows;  // by rowid
  bool clean = true;                                  // every cell the page counts was read
};

// A leaf page of a table; every cell that can be read, the others skipped.
Leaf leaf(const File& f, std::uint32_t n, std::string_view whole) {
  Leaf out;
  const std::string_view p = f.cells(whole);
  const std::size_t h = File::headerAt(n);
  std::uint32_t cells = 0;
  if (whole.size() < f.size || !be16(p, h + 3, cells)) out.clean = false;
  if (h + 8 + 2 * static_cast<std::size_t>(cells) > p.size()) out.clean = false;
  for (std::uint32_t i = 0; i < cells; ++i) {
    std::uint32_t cp = 0;
    if (!be16(p, h + 8 + 2 * static_cast<std::size_t>(i), cp)) break;
    std::size_t at = cp;
    std::uint64_t len = 0, rowid = 0;
    std::string bytes;
    Record r;
    if (cp < h + 8 || !varint(p, at, len) || !varint(p, at, rowid) ||
        !payload(f, p, at, len, bytes) || !record(bytes, r)) {
      out.clean = false;
      continue;
    }
    out.rows.emplace_back(static_cast<std::int64_t>(rowid), std::move(r));
  }
  return out;
}

// An interior page of a table: the pages under it.
bool interior(const File& f, std::uint32_t n, std::string_view whole,
              std::vector<std::uint32_t>& under) {
  const std::string_view p = f.cells(whole);
  const std::size_t h = File::headerAt(n);
  std::uint32_t cells = 0, right = 0;
  if (!be16(p, h + 3, cells) || !be32(p, h + 8, right)) return false;
  bool clean = whole.size() >= f.size;
  for (std::uint32_t i = 0; i < cells; ++i) {
    std::uint32_t cp = 0, child = 0;
    if (!be16(p, h + 12 + 2 * static_cast<std::size_t>(i), cp)) return false;
    if (cp < h + 12 || !be32(p, cp, child)) {
      clean = false;
      continue;
    }
    under.push_back(child);
  }
  under.push_back(right);
  return clean;
}

using Rowids = std::set<std::int64_t>;

void add(Table& t, Rowids& ids, std::vector<std::pair<std::int64_t, Record>>& rows) {
  for (auto& [id, r] : rows)
    if (ids.insert(id).second) t.rows.push_back(std::move(r));
}

struct Reader {
  File f;
  std::set<std::uint32_t> owned;  // pages some tree reached
  std::uint32_t unreadable = 0;

  // Walks the tree from `root`; false when some page of it could not be read.
  bool walk(std::uint32_t root, Table& t, Rowids& ids, bool schema) {
    bool whole = true;
    std::vector<std::pair<std::uint32_t, int>> todo = {{root, 0}};
    while (!todo.empty()) {
      const auto [n, depth] = todo.back();
      todo.pop_back();
      if (n == 0 || n > f.count || depth > kDeepest || !owned.insert(n).second) {
        whole = false;
        ++unreadable;
        continue;
      }
      const std::string_view p = f.page(n);
      const std::size_t h = File::headerAt(n);
      const auto type = p.size() > h ? static_cast<std::uint8_t>(p[h]) : std::uint8_t{0};
      bool clean = false;
      if (type == kTableInterior) {
        std::vector<std::uint32_t> under;
        clean = interior(f, n, p, under);
        for (auto it = under.rbegin(); it != under.rend(); ++it)
          todo.push_back({*it, depth + 1});
      } else if (type == kTableLeaf || (schema && n == 1 && p.size() > h)) {
        // Page 1 with a damaged type is read as the leaf a small schema is.
        Leaf l = leaf(f, n, p);
        clean = l.clean && type == kTableLeaf;
        add(t, ids, l.rows);
      }
      if (!clean) {
        whole = false;
        ++unreadable;
      }
    }
    return whole;
  }

  std::set<std::uint32_t> freePages() const {
    std::set<std::uint32_t> out;
    if (!f.headed) return out;
    std::string_view first = f.page(1);
    std::uint32_t trunk = 0;
    if (!be32(first, 32, trunk)) return out;
    while (trunk != 0 && trunk <= f.count && out.insert(trunk).second) {
      const std::string_view p = f.cells(f.page(trunk));
      std::uint32_t leaves = 0;
      if (!be32(p, 4, leaves) || leaves > f.usable / 4 - 2) break;
      for (std::uint32_t k = 0; k < leaves; ++k) {
        std::uint32_t l = 0;
        if (be32(p, 8 + 4 * static_cast<std::size_t>(k), l) && l != 0 && l <= f.count)
          out.insert(l);
      }
      trunk = be(p, 0, 4);
    }
    return out;
  }
};

bool text(const Cell& c) {
  return c.type == Cell::Type::Text;
}

}  // namespace

Found read(std::string_view db, std::string_view wal, const std::vector<Shape>& shapes) {
  Reader r;
  setUp(r.f, db, wal);
  Found out;
  out.pages = r.f.count;
  if (r.f.count == 0) return out;

  // The schema: page 1's tree of (type, name, table, root page, SQL).
  Table schema;
  Rowids schemaIds;
  r.walk(1, schema, schemaIds, true);
  std::vector<std::pair<std::string, std::uint32_t>> roots;
  for (const Record& row : schema.rows) {
    if (row.size() != 5 || !text(row[0]) || !text(row[1]) || row[3].type != Cell::Type::Int)
      continue;
    if (row[0].bytes != "table" || row[3].i <= 1 || row[3].i > r.f.count) continue;
    if (out.sql.count(row[1].bytes)) continue;  // the first of two rows of one name
    roots.emplace_back(row[1].bytes, static_cast<std::uint32_t>(row[3].i));
    if (text(row[4])) out.sql[row[1].bytes] = row[4].bytes;
  }
  std::map<std::string, Rowids, std::less<>> ids;
  std::set<std::string, std::less<>> rooted;
  for (const auto& [name, root] : roots) {
    rooted.insert(name);
    Table& t = out.tables[name];
    t.rooted = true;
    t.whole = r.walk(root, t, ids[name], false);
  }

  // Pages no tree reached, neither free nor a tree's: a table's by the shape of their rows.
  const std::set<std::uint32_t> free = r.freePages();
  std::map<std::string, int, std::less<>> orphans;  // leaves taken, by table
  std::set<std::string, std::less<>> dirty;         // a leaf taken had cells that cannot be read
  bool interiors = false;
  for (std::uint32_t n = 2; n <= r.f.count; ++n) {
    if (r.owned.count(n) || free.count(n)) continue;
    const std::string_view p = r.f.page(n);
    if (p.empty()) continue;
    const auto type = static_cast<std::uint8_t>(p[0]);
    if (type == kTableInterior) interiors = true;
    if (type != kTableLeaf) continue;
    Leaf l = leaf(r.f, n, p);
    if (l.rows.empty()) continue;
    const Shape* best = nullptr;
    std::size_t most = 0;
    for (const Shape& s : shapes) {
      auto t = out.tables.find(s.name);
      if (t != out.tables.end() && t->second.whole) continue;  // a whole tree has no page astray
      const auto fit = static_cast<std::size_t>(std::count_if(
          l.rows.begin(), l.rows.end(), [&](const auto& row) { return s.fits(row.second); }));
      if (fit > most) {
        most = fit;
        best = &s;
      }
    }
    if (!best || 2 * most < l.rows.size()) continue;  // not a page of a table we know
    if (!l.clean || most < l.rows.size()) dirty.insert(best->name);
    std::erase_if(l.rows, [&](const auto& row) { return !best->fits(row.second); });
    add(out.tables[best->name], ids[best->name], l.rows);
    if (!rooted.count(best->name)) ++orphans[best->name];
  }
  // A table no schema names is whole only as a single leaf whose every cell was read.
  for (const auto& [name, leaves] : orphans)
    out.tables[name].whole = leaves == 1 && !interiors && !dirty.count(name);
  out.unreadable = r.unreadable;
  return out;
}

}  // namespace plat::storefile::pages
