#include "shell/flow.hpp"

#include <algorithm>

namespace shell {

const plat::ComponentType Flow::kType{
    "Flow", {}, {}, {}, [] { return static_cast<plat::Component*>(new Flow); }};

void Flow::onStart() {
  std::vector<plat::Rect> places;
  for (const auto& c : object().children)
    places.push_back(c->rect);
  std::size_t next = 0;
  bool offers = false;
  for (std::size_t i = 0; i < object().children.size(); ++i) {
    plat::Object& item = *object().children[i];
    // An item the menu does not offer is out of play: not drawn and taking no tap. So is an
    // item that closes up nothing below it, a grid of them that lays out nothing at all.
    const bool empty = !item.components.empty() && &item.components.front()->type() == &kType &&
                       std::none_of(item.children.begin(), item.children.end(),
                                    [](const auto& c) { return c->active; });
    if (!item.active || (item.group && item.group->opacity <= 0) || empty) {
      item.active = false;
      continue;
    }
    offers = offers || item.role != "heading";
    const plat::Rect place = places[next++];
    // In a grid of equal items an item takes the place's column too; a wider one keeps its own.
    const float x = place.w == item.rect.w ? place.x : item.rect.x;
    plat::moveTo(item, x, place.y);
  }
  // A heading stands only over something it heads.
  if (!offers)
    for (const auto& item : object().children)
      if (item->role == "heading") item->active = false;
}

}  // namespace shell
