/*
 * Keeps the open panel, its object's active flag and the game's pause in step.
 */
#include "reader/panel.hpp"

#include <string>

#include "platform/runtime.hpp"

namespace reader {

void Panel::open() {
  // The others close before the pause is set, because close() lifts it.
  if (const auto* comps = rt().overlayComponents())
    for (const auto& c : *comps)
      if (auto* other = dynamic_cast<Panel*>(c.get()); other && other != this) other->close();
  open_ = true;
  rt().setPaused(true);
  object().active = true;
}

void Panel::close() {
  // Closing a closed panel must do nothing, or it would end the pause another panel holds.
  if (!open_) return;
  closing();
  open_ = false;
  object().active = false;
  rt().setPaused(false);
}

const plat::Object* Panel::title() const {
  const std::string name = object().name + "_title";
  for (const auto& c : object().children)
    if (c->name == name && c->label) return c.get();
  return nullptr;
}

void Panel::flip() {
  if (open_)
    close();
  else
    open();
}

}  // namespace reader
