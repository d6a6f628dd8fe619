// Writes the seed files of the store targets, one folder for each backend: a store as the game
// leaves it, one with a key of the wrong kind, and damaged copies (cut short, a page or a line
// overwritten).
//   store_seeds SQLITE-DIR KEYFILE-DIR
#include <cstdio>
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
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: store_seeds SQLITE-DIR KEYFILE-DIR\n");
    return 2;
  }
  // SQLite: a page of its rows; the key-value file: inside its entries.
  if (!seeds(plat::Store::Backend::Sqlite, argv[1], 4096, 192, "db")) return 1;
  if (!seeds(plat::Store::Backend::KeyFile, argv[2], 40, 12, "kv")) return 1;
  return 0;
}
