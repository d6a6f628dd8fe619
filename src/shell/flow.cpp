#include "shell/flow.hpp"

namespace shell {

const plat::ComponentType Flow::kType{
    "Flow", {}, {}, {}, [] { return static_cast<plat::Component*>(new Flow); }};

void Flow::onStart() {
  std::vector<plat::Rect> places;
  for (const auto& c : object().children)
    places.push_back(c->rect);
  std::size_t next = 0;
  for (std::size_t i = 0; i < object().children.size(); ++i) {
    plat::Object& item = *object().children[i];
    // An item the menu does not offer is out of play: not drawn and taking no tap.
    if (!item.active || (item.group && item.group->opacity <= 0)) {
      item.active = false;
      continue;
    }
    const plat::Rect place = places[next++];
    // In a grid of equal items an item takes the place's column too; a wider one keeps its own.
    const float x = place.w == item.rect.w ? place.x : item.rect.x;
    plat::moveTo(item, x, place.y);
  }
}

}  // namespace shell
