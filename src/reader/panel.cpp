#include "reader/panel.hpp"

#include "platform/runtime.hpp"

namespace reader {

void Panel::open() {
  if (const auto* comps = rt().overlayComponents())
    for (const auto& c : *comps)
      if (auto* other = dynamic_cast<Panel*>(c.get()); other && other != this) other->close();
  open_ = true;
  rt().setPaused(true);
  object().active = true;
}

void Panel::close() {
  if (!open_) return;
  closing();
  open_ = false;
  object().active = false;
  rt().setPaused(false);
}

void Panel::flip() {
  if (open_)
    close();
  else
    open();
}

}  // namespace reader
