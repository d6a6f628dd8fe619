// The story text at the size the settings ask for, as the layout has it: the label and its box
// (standing on the strip of controls, grown upwards), the question's box the same, and the
// scene's choice objects risen with the box's top so that it never covers them.
#pragma once

#include "platform/component.hpp"
#include "reader/layout.hpp"

namespace reader {

class StoryText final : public plat::Component {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* question = nullptr;
  plat::Object* questiontext = nullptr;

  void onCreate() override;
  void onScene() override;
  bool wantsFrames() const override { return true; }
  // Every frame, panel or not: in "Marro" each page has a label and box of its own, and a change
  // made on the settings panel shows behind it at once.
  void onFrame(double) override { apply(); }

  const Layout& layout() const { return layout_; }

 private:
  void apply();

  Layout layout_;
  float risen_ = 0;  // how far the scene's choice objects have risen with the text box
};

}  // namespace reader
