/*
 * Small lookups and a change-only message shared by the overlay's components.
 */
#include "reader/overlay.hpp"

namespace reader {

dialogue::PageController* storyOf(const plat::Runtime& rt) {
  if (const auto* comps = rt.sceneComponents())
    for (const auto& c : *comps)
      if (auto* p = dynamic_cast<dialogue::PageController*>(c.get())) return p;
  return nullptr;
}

void toggle(plat::Runtime& rt, plat::Object* o, bool& state, bool want) {
  // Callers may ask every frame; a message goes out only when the wanted state changes, so a fade
  // is not restarted.
  if (state == want) return;
  state = want;
  rt.send(o, want ? "Show" : "Hide");
}

std::string textOf(const plat::Runtime& rt, const std::string& key) {
  const std::string* t = rt.text(key);
  return t ? *t : key;
}

}  // namespace reader
