// A column or a grid of menu items that closes up: the items shown take, in their order, the
// places the scene data gives the items, so that one left out leaves no hole. An item that is a
// flow itself with nothing left in it is left out too, and an item with the role "heading"
// stands only with something else shown.
#pragma once

#include <vector>

#include "platform/component.hpp"
#include "platform/object.hpp"

namespace shell {

class Flow final : public plat::Component {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }

  // Lays the items out once the menu has decided what it offers: the flow must come after the
  // menu's controller in the scene's tree, whose start steps run in tree order.
  void onStart() override;
};

}  // namespace shell
