// The key-value file of the progress store and its own faults: a file cut short by a torn write,
// a line whose check fails, a wrong version, entries this version does not know. Each damaged
// file is moved aside and its whole entries kept; nothing is lost that could be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/keyfile.hpp"
#include "platform/notice_keys.hpp"
#include "platform/store.hpp"
#include "shell/keys.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

namespace notice = plat::notice;
using plat::keyfile::Entry;

using testing_support::bytesOf;
using testing_support::TempDir;
using testing_support::writeBytes;

std::unique_ptr<plat::Store> open(const std::string& file, std::vector<std::string>& m) {
  return plat::Store::open(file, shell::keyKind, m, plat::Store::Backend::KeyFile);
}

const std::map<std::string, plat::Store::Value, std::less<>> kSaved = {
    {"Marro0", 1},
    {"Marro1", 1},
    {"Scenes", std::string("Marro2")},
    {"VeskScenes", std::string("Vesk2 第三章%\n")},  // a space, a per cent sign, a line break
    {"image", -3},
    {"text", 12},
};

// The file as the game leaves it: the values above and two rows of a table beside them.
std::string goodFile(const std::string& file) {
  std::vector<std::string> m;
  {
    auto s = open(file, m);
    for (const auto& [k, v] : kSaved) {
      if (const auto* i = std::get_if<std::int32_t>(&v)) {
        s->setInt(k, *i);
      } else {
        s->setString(k, std::get<std::string>(v));
      }
    }
    s->put("settings", "size", "2");
    s->put("read", "Marro/0/1", "1");
  }
  if (!m.empty()) throw std::runtime_error(m.front());
  return bytesOf(file);
}

// The byte offset where line `n` (from 0) of `b` starts.
std::size_t lineStart(const std::string& b, int n) {
  std::size_t at = 0;
  for (int i = 0; i < n; ++i)
    at = b.find('\n', at) + 1;
  return at;
}
std::size_t lineOf(const std::string& b, const std::string& part) {
  const std::size_t at = b.find(part);
  if (at == std::string::npos) throw std::runtime_error("no line with " + part);
  return b.rfind('\n', at) + 1;
}
std::string withoutEnd(const std::string& b) {
  return b.substr(0, b.rfind("end "));
}

TEST(KeyFile, FieldsAreEscapedSoThatEveryByteComesBack) {
  std::string all;
  for (int c = 0; c < 256; ++c)
    all += static_cast<char>(c);
  const std::string e = plat::keyfile::escape(all);
  EXPECT_EQ(e.find_first_of(std::string(" \n\r\t\0", 5)), std::string::npos);
  std::string back;
  ASSERT_TRUE(plat::keyfile::unescape(e, back));
  EXPECT_EQ(back, all);
  EXPECT_EQ(plat::keyfile::escape("第三章 a%"), "第三章%20a%25");
  for (const char* bad : {"%", "%4", "%G0", "a%zz"})
    EXPECT_FALSE(plat::keyfile::unescape(bad, back)) << bad;
}

TEST(KeyFile, ReadsWhatItWrites) {
  std::vector<Entry> entries = {{"i", {"image", "-3"}, ""},
                                {"s", {"VeskScenes", "Vesk2 第三章\n"}, ""},
                                {"t", {"read", "Marro/0/1", ""}, ""}};
  plat::keyfile::Parsed p = plat::keyfile::parse(plat::keyfile::encode(entries));
  ASSERT_EQ(p.state, plat::keyfile::Parsed::State::Good) << p.why;
  EXPECT_EQ(p.version, plat::keyfile::kVersion);
  ASSERT_EQ(p.entries.size(), 3u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(p.entries[i].kind, entries[i].kind);
    EXPECT_EQ(p.entries[i].fields, entries[i].fields);
  }
}

struct FormatCase {
  const char* what;
  // From the good file's bytes to the file opened.
  std::function<std::string(const std::string& good)> damage;
  std::string_view told;          // the player's line; empty when there is nothing to tell
  const char* logged;             // a part of the log line (empty: no line)
  bool movedAside;                // the damaged file lies beside a new one
  bool onFile;                    // the store writes to the file
  std::vector<std::string> lost;  // keys of the good file that cannot be read
  bool tableKept = true;          // the rows beside the progress are read
};

const FormatCase kCases[] = {
    {"a torn write: the file ends inside an entry",
     [](const std::string& g) { return g.substr(0, lineOf(g, " image ") + 14); },
     notice::kStoreSalvaged,
     "(it was cut short); 4 readable entries",
     true,
     true,
     {"image", "text"},
     false},
    {"a file cut at a line break, before its end line",
     [](const std::string& g) { return withoutEnd(g); },
     notice::kStoreSalvaged,
     "(it was cut short); 6 readable entries",
     true,
     true,
     {}},
    {"a file cut after its first line",
     [](const std::string& g) { return g.substr(0, lineStart(g, 1)); },
     notice::kStoreUnreadable,
     "(it was cut short); 0 readable entries",
     true,
     true,
     {"Marro0", "Marro1", "Scenes", "VeskScenes", "image", "text"},
     false},
    {"an empty file",
     [](const std::string&) { return std::string(); },
     notice::kStoreUnreadable,
     "(it is empty)",
     true,
     true,
     {"Marro0", "Marro1", "Scenes", "VeskScenes", "image", "text"},
     false},
    {"an entry whose check fails (one byte changed)",
     [](const std::string& g) {
       std::string b = g;
       b[lineOf(b, " Scenes ") + 18] ^= 0x04;
       return b;
     },
     notice::kStoreSalvaged,
     "(1 line is damaged); 5 readable entries",
     true,
     true,
     {"Scenes"}},
    {"an entry's check itself damaged",
     [](const std::string& g) {
       std::string b = g;
       b[lineOf(b, " text ")] = 'g';
       return b;
     },
     notice::kStoreSalvaged,
     "(1 line is damaged)",
     true,
     true,
     {"text"}},
    {"two whole entries in another order (the end line's check fails)",
     [](const std::string& g) {
       const std::size_t a = lineOf(g, " Marro0 "), b = lineOf(g, " Marro1 ");
       const std::size_t end = g.find('\n', b) + 1;
       return g.substr(0, a) + g.substr(b, end - b) + g.substr(a, b - a) + g.substr(end);
     },
     notice::kStoreSalvaged,
     "(its end line does not match its entries); 6 readable",
     true,
     true,
     {}},
    {"an entry lost whole (the end line's count fails)",
     [](const std::string& g) {
       const std::size_t a = lineOf(g, " Marro1 ");
       return g.substr(0, a) + g.substr(g.find('\n', a) + 1);
     },
     notice::kStoreSalvaged,
     "(its end line does not match its entries); 5 readable",
     true,
     true,
     {"Marro1"}},
    {"bytes after the end line",
     [](const std::string& g) { return g + "0000 i stray 1\n"; },
     notice::kStoreSalvaged,
     "(it goes on after its end line); 6 readable",
     true,
     true,
     {}},
    {"a damaged first line",
     [](const std::string& g) {
       std::string b = g;
       b[3] = 'X';
       return b;
     },
     notice::kStoreSalvaged,
     "(its first line is not the store's); 6 readable",
     true,
     true,
     {}},
    {"a version before the first (0)",
     [](const std::string& g) {
       std::string b = g;
       b[plat::keyfile::kMagic.size() + 1] = '0';
       return b;
     },
     notice::kStoreSalvaged,
     "(its first line is not the store's)",
     true,
     true,
     {}},
    {"a newer version (2): left as it is, read and played in memory",
     [](const std::string& g) {
       std::string b = g;
       b[plat::keyfile::kMagic.size() + 1] = '2';
       return b;
     },
     notice::kStoreNewer,
     "written by a newer version of the game (it is in version 2",
     false,
     false,
     {}},
    {"CR LF line breaks",
     [](const std::string& g) {
       std::string b;
       for (char c : g)
         b += c == '\n' ? std::string("\r\n") : std::string(1, c);
       return b;
     },
     "",
     "",
     false,
     true,
     {}},
    {"a key written twice, the entries whole",
     [](const std::string& g) {
       auto p = plat::keyfile::parse(g);
       p.entries.push_back({"s", {"Scenes", "Marro1"}, ""});
       return plat::keyfile::encode(p.entries);
     },
     notice::kStoreSalvaged,
     "(the key \"Scenes\" is written more than once); 5 readable entries",
     true,
     true,
     {"Scenes"}},
    {"not a store at all",
     [](const std::string&) { return std::string("SQLite format 3\0...", 20); },
     notice::kStoreUnreadable,
     "(it is not a progress store); 0 readable",
     true,
     true,
     {"Marro0", "Marro1", "Scenes", "VeskScenes", "image", "text"},
     false},
    {"entries of kinds this version does not know, and one of a known kind with a field more",
     [](const std::string& g) {
       auto p = plat::keyfile::parse(g);
       p.entries.push_back({"z", {"a newer", "entry"}, ""});
       p.entries.push_back({"i", {"text", "12", "more"}, ""});
       return plat::keyfile::encode(p.entries);
     },
     "",
     "2 entries of a kind this version does not know; they are kept as they are",
     false,
     true,
     {}},
    {"a write stopped before its rename: the new file beside the last whole one",
     [](const std::string& g) { return g; },
     "",
     "",
     false,
     true,
     {}},
};

TEST(KeyFile, ADamagedFileIsMovedAsideWithEveryEntryThatCanBeRead) {
  for (const FormatCase& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = dir.path / "progress.kv";
    const std::string good = goodFile(file.string());
    const std::string bad = c.damage(good);
    writeBytes(file, bad);
    const bool torn = std::string(c.what).find("rename") != std::string::npos;
    if (torn) writeBytes(file.string() + ".new", good.substr(0, good.size() / 2));

    std::vector<std::string> m;
    auto s = open(file.string(), m);
    if (*c.logged) {
      ASSERT_EQ(m.size(), 1u);
      EXPECT_NE(m[0].find(c.logged), std::string::npos) << m[0];
    } else {
      EXPECT_TRUE(m.empty()) << m.front();
    }
    auto problems = s->takeOpeningProblems();
    EXPECT_EQ(problems.empty() ? std::string_view() : std::string_view(problems[0].notice), c.told);
    EXPECT_EQ(!s->path().empty(), c.onFile);
    for (const auto& [k, v] : kSaved) {
      const bool lost = std::find(c.lost.begin(), c.lost.end(), k) != c.lost.end();
      if (!lost) {
        EXPECT_TRUE(s->has(k) && s->values().at(k) == v) << "lost " << k;
      } else {
        EXPECT_FALSE(s->has(k)) << k << " read from a line that is not whole";
      }
    }
    EXPECT_EQ(s->table("settings").count("size"), c.tableKept ? 1u : 0u);

    // What lies beside it: the damaged file as it was, or nothing.
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(dir.path)) {
      const std::string n = e.path().filename().string();
      if (n != "progress.kv" && n != "progress.kv-lock" && n != "progress.kv-backup")
        beside.push_back(n);
    }
    if (c.movedAside) {
      ASSERT_EQ(beside.size(), 1u);
      EXPECT_EQ(beside[0].rfind("progress.kv.damaged-", 0), 0u) << beside[0];
      EXPECT_EQ(bytesOf(dir.path / beside[0]), bad);
      EXPECT_NE(m[0].find("moved it to " + (dir.path / beside[0]).string()), std::string::npos);
    } else {
      EXPECT_TRUE(beside.empty()) << beside.front();
    }
    if (!c.onFile) {
      EXPECT_EQ(bytesOf(file), bad) << "a file the store cannot use was changed";
      continue;
    }

    // The store goes on on a whole file, which keeps what this version does not know.
    s->setInt("Vesk0", 1);
    s.reset();
    const std::string after = bytesOf(file);
    EXPECT_EQ(plat::keyfile::parse(after).state, plat::keyfile::Parsed::State::Good);
    // Whatever the file held beyond the good one's entries is still there, line for line.
    const auto known = plat::keyfile::parse(good).entries;
    for (const auto& e : plat::keyfile::parse(bad).entries)
      if (std::none_of(known.begin(), known.end(),
                       [&](const Entry& k) { return k.raw == e.raw; })) {
        EXPECT_NE(after.find(" " + e.raw + "\n"), std::string::npos) << "dropped: " << e.raw;
      }
    std::vector<std::string> again;
    auto reopened = open(file.string(), again);
    EXPECT_EQ(reopened->getInt("Vesk0"), 1);
    if (*c.logged && !c.movedAside) {
      EXPECT_EQ(again, m);
    } else {
      EXPECT_TRUE(again.empty()) << again.front();
    }
  }
}

}  // namespace
