// What the components of the overlay around the story share: the scene's story controller, a
// fade panel's Show and Hide said once each change, one component of a referenced object.
#pragma once

#include <string>
#include <string_view>

#include "dialogue/page_controller.hpp"
#include "platform/runtime.hpp"

namespace reader {

// The scene's story controller, or null (the menu).
dialogue::PageController* storyOf(const plat::Runtime& rt);

// Sends "Show" or "Hide" to `o` when `want` differs from what was last sent (`state`).
void toggle(plat::Runtime& rt, plat::Object* o, bool& state, bool want);

// The component of type T on `o` (another overlay component a field refers to), or a Fault.
template <class T>
T& componentOn(plat::Object* o, std::string_view field) {
  if (o)
    for (plat::Component* c : o->components)
      if (auto* t = dynamic_cast<T*>(c)) return *t;
  throw plat::Fault("field \"" + std::string(field) +
                    "\" names no object with the component it needs");
}

// A text of the game by its key; the key itself where the texts lack it (said in the data check).
std::string textOf(const plat::Runtime& rt, const std::string& key);

}  // namespace reader
