// Writes the seed files of the store targets, one folder for each backend: a store as the game
// leaves it, one with a key of the wrong kind, and damaged copies (cut short, a page or a line
// overwritten; SQLite's page 1 with a byte changed; the key-value file with CR LF line breaks and
// with a key written twice). The page reader's seeds are SQLite's, each after the four bytes of
// its length, and a file with the log its newest writes are in.
//   store_seeds SQLITE-DIR KEYFILE-DIR PAGES-DIR
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/store.hpp"
#include "shell/keys.hpp"
#include "support.hpp"

namespace {

std::vector<char> slurp(const fuzz::fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spit(const fuzz::fs::path& f, const std::vector<char>& bytes) {
  fuzz::writeFile(f, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The seeds of one backend into `out`; false, with a message, when they could not be made.
bool seeds(plat::Store::Backend backend, const fuzz::fs::path& out, std::size_t damageAt,
           std::size_t damage, const char* ext) {
  const std::string tag = std::string("store-seeds-") + ext;
  fuzz::fs::path work = fuzz::privateDir(tag.c_str());
  fuzz::fs::create_directories(out);

  std::vector<std::string> messages;
  const fuzz::fs::path valid = work / (std::string("valid.") + ext);
  {
    auto s = plat::Store::open(valid.string(), shell::keyKind, messages, backend);
    s->setInt("Marro0", 1);
    s->setInt("marropass", 1);
    s->setString("VeskScenes", "Vesk2");
    s->put("read", "Marro/0/1", "1");
    plat::Store::Batch slot(*s);
    s->setString("Scenes", "Marro2");
    s->setInt("image", 12);
    s->setInt("text", 3);
  }
  const fuzz::fs::path wrongKind = work / (std::string("wrong-kind.") + ext);
  {
    auto s = plat::Store::open(wrongKind.string(), nullptr, messages, backend);
    s->setString("image", "twelve");
    s->setInt("Scenes", 2);
  }
  if (!messages.empty()) {
    std::fprintf(stderr, "store_seeds: %s\n", messages.front().c_str());
    return false;
  }
  std::vector<char> good = slurp(valid);
  if (good.size() < damageAt + damage + 8) {
    std::fprintf(stderr, "store_seeds: the store file is only %zu bytes\n", good.size());
    return false;
  }
  spit(out / (std::string("valid.") + ext), good);
  spit(out / (std::string("wrong-kind.") + ext), slurp(wrongKind));
  std::vector<char> cut(good.begin(),
                        good.begin() + static_cast<long>(good.size() / 2 + damage / 2));
  spit(out / (std::string("cut-short.") + ext), cut);
  std::vector<char> garbled = good;
  for (std::size_t i = damageAt + 8; i < damageAt + 8 + damage; ++i)
    garbled[i] = static_cast<char>(i * 37);
  spit(out / (std::string("overwritten.") + ext), garbled);
  if (backend == plat::Store::Backend::Sqlite) {
    std::vector<char> header = good;
    header[100] = static_cast<char>(header[100] ^ 0xA5);  // page 1's b-tree type
    spit(out / "page1-type.db", header);
  } else {
    std::vector<char> crlf;
    for (char c : good) {
      if (c == '\n') crlf.push_back('\r');
      crlf.push_back(c);
    }
    spit(out / "crlf.kv", crlf);
    std::string twice(good.begin(), good.end());
    twice.insert(twice.find('\n') + 1,
                 twice.substr(twice.find('\n') + 1,
                              twice.find('\n', twice.find('\n') + 1) - twice.find('\n')));
    spit(out / "twice.kv", std::vector<char>(twice.begin(), twice.end()));
  }
  return true;
}

// The page reader's input: the file's length in four bytes, the file, then its log.
void spitPages(const fuzz::fs::path& f, const std::vector<char>& db, const std::vector<char>& wal) {
  const auto n = static_cast<std::uint32_t>(db.size());
  std::vector<char> bytes(4);
  std::memcpy(bytes.data(), &n, 4);
  bytes.insert(bytes.end(), db.begin(), db.end());
  bytes.insert(bytes.end(), wal.begin(), wal.end());
  spit(f, bytes);
}

bool pageSeeds(const fuzz::fs::path& stores, const fuzz::fs::path& out) {
  fuzz::fs::create_directories(out);
  for (const auto& e : fuzz::fs::directory_iterator(stores))
    spitPages(out / e.path().filename(), slurp(e.path()), {});
  // Newest writes in the log: a connection that leaves it as it is when it closes.
  const fuzz::fs::path work = fuzz::privateDir("page-seeds");
  const std::string file = (work / "log.db").string();
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  const int rc =
      sqlite3_exec(db,
                   "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                   "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
                   "INSERT INTO progress VALUES('Scenes', 'Marro1'), ('image', 3);"
                   "PRAGMA wal_checkpoint(TRUNCATE);"
                   "UPDATE progress SET value = 'Marro2' WHERE key = 'Scenes'",
                   nullptr, nullptr, nullptr);
  sqlite3_close(db);
  if (rc != SQLITE_OK) return false;
  spitPages(out / "with-log", slurp(file), slurp(file + "-wal"));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: store_seeds SQLITE-DIR KEYFILE-DIR PAGES-DIR\n");
    return 2;
  }
  // SQLite: a page of its rows; the key-value file: inside its entries.
  if (!seeds(plat::Store::Backend::Sqlite, argv[1], 4096, 192, "db")) return 1;
  if (!seeds(plat::Store::Backend::KeyFile, argv[2], 40, 12, "kv")) return 1;
  if (!pageSeeds(argv[1], argv[3])) {
    std::fprintf(stderr, "store_seeds: no page reader's seeds\n");
    return 1;
  }
  return 0;
}
