// The bar of a story scene (fast-forward, auto, backlog, settings) and the menu's (the loop
// record, settings). They come and go with the scene beneath them: under a cover, a title card, a
// death's picture, an end card or a caption that comes over one of their buttons they are hidden
// and take no tap.
#pragma once

#include "dialogue/story_events.hpp"
#include "platform/component.hpp"

namespace reader {

class Bars final : public plat::Component {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* storybar = nullptr;
  plat::Object* menubar = nullptr;
  plat::Object* endcard = nullptr;

  void onScene() override;
  bool wantsFrames() const override { return true; }
  void onFrame(double) override;

 private:
  void place();

  bool dying_ = false;
};

}  // namespace reader
