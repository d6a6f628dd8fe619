// Fuzz target: bytes as a progress store file through plat::Store::open with the game's key kinds
// (built twice: "store" on SQLite's backend, "keyfile" on the key-value file's).
// Whatever the file holds, the store that opens serves only values of the right kind, takes writes,
// and a store that opened on the file (or on a fresh one beside a damaged file moved aside)
// reopens cleanly with what was written.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/store.hpp"
#include "shell/keys.hpp"
#include "support.hpp"

#ifndef FUZZ_STORE_BACKEND
#define FUZZ_STORE_BACKEND Sqlite
#endif

namespace {

constexpr plat::Store::Backend kBackend = plat::Store::Backend::FUZZ_STORE_BACKEND;

const fuzz::fs::path& dir() {
  static const fuzz::fs::path d = fuzz::privateDir("fuzz-store");
  return d;
}

std::string describe(const plat::Store::Value& v) {
  if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
  return "\"" + std::get<std::string>(v) + "\"";
}

void checkValues(const plat::Store& store) {
  for (const auto& [key, value] : store.values()) {
    if (!store.has(key)) fuzz::broken("a listed key is not present: " + key);
    auto kind = shell::keyKind(key);
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
      if (kind == plat::Store::Kind::String) fuzz::broken("an integer under the string " + key);
      if (store.getInt(key) != *i || !store.getString(key).empty())
        fuzz::broken("integer reads disagree for " + key);
    } else {
      const auto& s = std::get<std::string>(value);
      if (kind == plat::Store::Kind::Int) fuzz::broken("a string under the integer " + key);
      if (store.getString(key) != s || store.getInt(key) != 0)
        fuzz::broken("string reads disagree for " + key);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::fs::path folder = dir() / "s";
  std::error_code ec;
  fuzz::fs::remove_all(folder, ec);
  fuzz::fs::create_directories(folder);
  const std::string file =
      (folder / (kBackend == plat::Store::Backend::Sqlite ? "progress.db" : "progress.kv"))
          .string();
  fuzz::writeFile(file, data, size);

  std::vector<std::string> messages;
  auto store = plat::Store::open(file, shell::keyKind, messages, kBackend);
  if (!store) fuzz::broken("open returned no store");
  checkValues(*store);
  bool onFile = !store->path().empty();
  int writeErrors = 0;
  store->setProblemSink([&](const plat::Store::Problem& p) { writeErrors += !p.info; });
  store->setInt("donttouch", 1);
  store->put("read", "Marro2/7/3", "1");
  {
    plat::Store::Batch slot(*store);
    store->setString("Scenes", "Marro2");
    store->setInt("image", 7);
    store->setInt("text", 3);
  }
  if (store->getInt("image") != 7 || store->getString("Scenes") != "Marro2")
    fuzz::broken("a write is not read back");
  checkValues(*store);
  const auto written = store->values();
  store.reset();
  if (!onFile || writeErrors > 0) return 0;

  // The store used the file and took every write: it opens again as it was left.
  std::vector<std::string> again;
  auto reopened = plat::Store::open(file, shell::keyKind, again, kBackend);
  if (!again.empty()) fuzz::broken("a store written cleanly reopens with: " + again.front());
  if (reopened->values() != written) {
    std::string diff;
    for (const auto* side : {&written, &reopened->values()})
      for (const auto& [key, value] : *side) {
        diff += side == &written ? " written " : " reopened ";
        diff += key + "=" + describe(value);
      }
    fuzz::broken("a reopened store lost or changed values:" + diff);
  }
  if (reopened->table("read").count("Marro2/7/3") == 0) fuzz::broken("a reopened store lost a row");
  return 0;
}
