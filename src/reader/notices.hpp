// What the game had to tell the player (a store that cannot write, a scene that cannot load): a
// short line on screen, the newest for a few seconds, over nothing that can be pressed. It goes
// on while a panel holds the game.
#pragma once

#include <string>

#include "platform/component.hpp"

namespace reader {

class Notices final : public plat::Component {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* notice = nullptr;
  plat::Object* noticetext = nullptr;

  bool wantsFrames() const override { return true; }
  void onFrame(double dt) override;

 private:
  double lastAt_ = -1;
  std::string last_;
  double until_ = -1;
};

}  // namespace reader
