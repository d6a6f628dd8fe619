// Writes the seed files of the store target into a folder: a store as the game leaves it, one
// with a key of the wrong kind, and damaged copies (cut short, a page overwritten).
//   store_seeds DIR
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: store_seeds DIR\n");
    return 2;
  }
  fuzz::fs::path out = argv[1];
  fuzz::fs::path work = fuzz::privateDir("store-seeds");
  fuzz::fs::create_directories(out);

  std::vector<std::string> messages;
  const fuzz::fs::path valid = work / "valid.db";
  {
    auto s = plat::Store::open(valid.string(), shell::keyKind, messages);
    s->setInt("Marro0", 1);
    s->setInt("marropass", 1);
    s->setString("VeskScenes", "Vesk2");
    plat::Store::Batch slot(*s);
    s->setString("Scenes", "Marro2");
    s->setInt("image", 12);
    s->setInt("text", 3);
  }
  const fuzz::fs::path wrongKind = work / "wrong-kind.db";
  {
    auto s = plat::Store::open(wrongKind.string(), nullptr, messages);
    s->setString("image", "twelve");
    s->setInt("Scenes", 2);
  }
  if (!messages.empty()) {
    std::fprintf(stderr, "store_seeds: %s\n", messages.front().c_str());
    return 1;
  }
  std::vector<char> good = slurp(valid);
  if (good.size() < 8192) {
    std::fprintf(stderr, "store_seeds: the store file is only %zu bytes\n", good.size());
    return 1;
  }
  spit(out / "valid.db", good);
  spit(out / "wrong-kind.db", slurp(wrongKind));
  std::vector<char> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2 + 100));
  spit(out / "cut-short.db", cut);
  std::vector<char> garbled = good;
  for (std::size_t i = 4096 + 8; i < 4096 + 200; ++i)
    garbled[i] = static_cast<char>(i * 37);
  spit(out / "page-overwritten.db", garbled);
  return 0;
}
