// Fuzz target: bytes as a story-line file (assets/scripts/Fuzz.json in a private assets folder)
// through dialogue::loadScript, then through the load-time script check of every controller type.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "dialogue/script.hpp"
#include "platform/object.hpp"
#include "support.hpp"

namespace {

const fuzz::fs::path& dir() {
  static const fuzz::fs::path d = [] {
    fuzz::fs::path p = fuzz::privateDir("fuzz-script");
    fuzz::fs::create_directories(p / "scripts");
    return p;
  }();
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::writeFile(dir() / "scripts" / "Fuzz.json", data, size);
  std::string error;
  auto script = dialogue::loadScript(dir().string(), "Fuzz", error);
  if (!script == error.empty()) fuzz::broken("a script loads with an error, or fails silently");
  if (script) {
    std::size_t chars = 0;
    for (const auto& page : script->pages)
      for (const auto& line : page)
        chars += line.size();
    for (const auto& [name, text] : script->texts)
      chars += name.size() + text.size();
    if (chars > size) fuzz::broken("the script holds more text than its file");
  }
  for (const plat::ComponentType* t : game::types().all()) {
    if (!t->check) continue;
    std::vector<std::string> errors;
    // A component as the scene builder leaves it before the check: on an object, fields unset.
    plat::Object object;
    std::unique_ptr<plat::Component> component(t->make());
    component->attachTo(object);
    t->check(*component, plat::CheckContext{"Fuzz", dir().string(), "Fuzz", &errors});
    if (!script && errors.empty())
      fuzz::broken(std::string(t->name) + " accepts a script that does not load");
  }
  return 0;
}
